# The development server's login side: its accounts file, the login exchange,
# and identities checked against the code ids it handed out.
tessel_test(devserver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginServerTest.cpp
  LIBS devservercore testsupport)
