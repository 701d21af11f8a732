tessel_test(foundation_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ValueTypesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StrConvertTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RandomTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LoggingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AllocatorTest.cpp
  LIBS Tessel testsupport)
