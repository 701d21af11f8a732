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
# A player at the demo hall: input posted to its window, the controls' hover,
# press and click looks in its pictures. Its own program for the same reason.
# It feeds SDL the pointer's events as the system would.
pkg_check_modules(SDL2_E2E REQUIRED IMPORTED_TARGET sdl2)
tessel_test(e2e_hall_input_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoHallInputTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport PkgConfig::SDL2_E2E)
# Compiled with SDL's threads macro, which the shared precompiled test headers
# were built without.
set_target_properties(e2e_hall_input_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
# They read the demo installation the build puts beside them.
add_dependencies(e2e_hall_tests demo)
add_dependencies(e2e_hall_input_tests demo)
add_dependencies(e2e_tests demo)
# The installation: this build installed into a temporary prefix with
# `cmake --install`, made read-only and run by an ordinary user. It reuses the
# build, so everything installed must be built first.
tessel_test(e2e_install_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cpp
  LIBS clientlib devservercore testsupport)
target_compile_definitions(e2e_install_tests PRIVATE CMAKE_COMMAND="${CMAKE_COMMAND}"
  TESSEL_BUILD_DIR="${CMAKE_BINARY_DIR}" DEMO_LOGIN_STAGE="${CMAKE_BINARY_DIR}/content/demo/stage/login")
add_dependencies(e2e_install_tests client update tqpack devserver democonfig demo desktop_icons)

# The demo hall run from its source folder and reloaded without a new login:
# its pictures against the packed hall's, a change, a syntax error and its fix.
tessel_test(e2e_hall_reload_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HallReloadTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
target_compile_definitions(e2e_hall_reload_tests PRIVATE DEMO_HALL_DIR="${CMAKE_SOURCE_DIR}/content/demo/hall")
target_include_directories(e2e_hall_reload_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
add_dependencies(e2e_hall_reload_tests demo)
