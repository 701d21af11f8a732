tessel_test(xml_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ResScriptTest.cpp
  LIBS clientlib testsupport)
