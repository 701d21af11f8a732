# The window and message layer, on SDL's offscreen driver. The tests reach SDL
# directly only to feed it events as the system would.
pkg_check_modules(SDL2_TESTS REQUIRED IMPORTED_TARGET sdl2)
tessel_test(window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/WindowLifecycleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/MessageQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/InputTranslationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/SystemEventTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/DesktopTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/ScaleTest.cpp
  LIBS platform testsupport PkgConfig::SDL2_TESTS)

# Its sources are compiled with the threads macro of the media and window
# libraries, which the shared precompiled test headers were built without.
set_target_properties(window_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

# The tray icon on a session bus of the test's own (dbus-daemon), with a
# watcher and host of the test's own over GDBus.
tessel_test(tray_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/TrayTest.cpp
  LIBS platform testsupport desktoptest)
set_target_properties(tray_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

# The scale as the X server shows it (the GL frame and window shapes), under
# xvfb-run with the x11 video driver.
pkg_check_modules(X11_SCALE_TESTS IMPORTED_TARGET xext x11)
find_program(XVFB_RUN_SCALE xvfb-run)
if(X11_SCALE_TESTS_FOUND)
  tessel_test(window_x11_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/ScaleX11Test.cpp
    LIBS platform PkgConfig::SDL2_TESTS PkgConfig::X11_SCALE_TESTS)
  set_target_properties(window_x11_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  if(XVFB_RUN_SCALE)
    add_test(NAME window_scale_x11
             COMMAND ${XVFB_RUN_SCALE} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:window_x11_tests>)
    set_tests_properties(window_scale_x11 PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=x11" TIMEOUT 60
                         ENVIRONMENT_MODIFICATION "TESSEL_REQUIRE=string_append:,x11")
  endif()
endif()
