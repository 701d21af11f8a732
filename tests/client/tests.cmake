# The scale's test pushes system events as SDL delivers them.
pkg_check_modules(SDL2_CLIENT_TESTS REQUIRED IMPORTED_TARGET sdl2)
tessel_test(client_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GamePhaseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HallFolderWatchTest.cpp
  LIBS clientlib testsupport desktoptest tqpackcore PkgConfig::SDL2_CLIENT_TESTS)
target_include_directories(client_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)

tessel_test(client_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
  LIBS clientlib testsupport)
target_compile_definitions(client_startup_tests PRIVATE CLIENT_EXE="$<TARGET_FILE:client>")
add_dependencies(client_startup_tests client)

# The main window's video-chat calls: the kit's client made when it opens and
# the relay login by local.ini's [Video] settings, against the development
# server's relay listener.
tessel_test(client_video_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoLoginTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
# The tray's watcher brings GLib's threads macro, which the shared precompiled
# test headers were built without.
set_target_properties(client_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

# Chinese through a real input method (IBus with its pinyin engine, a session
# bus of its own, xdotool's keys), under xvfb-run with the x11 video driver.
tessel_test(ime_x11_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImeX11Test.cpp
  LIBS clientlib tqpackcore desktoptest PkgConfig::SDL2_CLIENT_TESTS PkgConfig::LUA51)
target_include_directories(ime_x11_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tests/engine/core
                           ${CMAKE_SOURCE_DIR}/tests/engine/gui)
set_target_properties(ime_x11_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
find_program(XVFB_RUN_IME xvfb-run)
find_program(IBUS_DAEMON ibus-daemon)
if(XVFB_RUN_IME AND IBUS_DAEMON)
  add_test(NAME input_method_x11
           COMMAND ${XVFB_RUN_IME} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:ime_x11_tests>)
  set_tests_properties(input_method_x11 PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=x11" TIMEOUT 90
                         ENVIRONMENT_MODIFICATION "TESSEL_REQUIRE=string_append:,x11")
endif()
