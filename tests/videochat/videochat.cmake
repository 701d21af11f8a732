# The video-chat kit: its client, users and windows under a parent window, the
# capture-device checks, and the relay login against the development server.
tessel_test(videochat_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RelayTest.cpp
  LIBS videochat devservercore testsupport)
target_include_directories(videochat_tests PRIVATE ${CMAKE_SOURCE_DIR}/videochat/src)
