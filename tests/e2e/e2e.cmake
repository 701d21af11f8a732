# The client end to end on one machine: the development server on loopback, an
# installation with auto-login, the login, the main window and the hall script,
# the hall and picture connections with their identities and keep-alives, and
# the video-chat kit's relay login; and the demo installation's login and hall
# pictures, so the demo is built first.
tessel_test(e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EndToEndTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
add_dependencies(e2e_tests demo)
