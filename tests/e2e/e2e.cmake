# The client end to end on one machine: the development server on loopback, an
# installation with auto-login, the login, the main window and the hall script,
# the hall and picture connections with their identities and keep-alives, and
# the video-chat kit's relay login; and the demo installation's login and hall
# pictures, so the demo is built first.
tessel_test(e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EndToEndTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
# The demo installation's hall, logged in to the development server: its GUI
# page checked by the pixels of the hall's picture. Its own program: the client
# logs in once per process.
tessel_test(e2e_hall_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoHallTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
# It reads the demo installation the build puts beside it.
add_dependencies(e2e_hall_tests demo)
add_dependencies(e2e_tests demo)
# The demo hall run from its source folder and reloaded without a new login:
# its pictures against the packed hall's, a change, a syntax error and its fix.
tessel_test(e2e_hall_reload_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HallReloadTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
target_compile_definitions(e2e_hall_reload_tests PRIVATE DEMO_HALL_DIR="${CMAKE_SOURCE_DIR}/content/demo/hall")
target_include_directories(e2e_hall_reload_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
add_dependencies(e2e_hall_reload_tests demo)
