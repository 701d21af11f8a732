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
  LIBS platform testsupport traywatcher)
set_target_properties(tray_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
