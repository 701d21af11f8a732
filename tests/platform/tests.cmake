tessel_test(platform_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PathTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IniTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UserFilesTest.cpp
  LIBS platform testsupport)
