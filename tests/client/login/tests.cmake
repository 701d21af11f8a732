# The login's configuration: the plain layout of "config.db", the file on disk
# with its cipher, the option operations and the installation's INI settings.
tessel_test(config_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigDbTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConfigFileTest.cpp
  LIBS clientlib testsupport)

# The login dialog driven by its commands against the development server.
# The scale's test reads the window's pixels and pushes system events as SDL
# delivers them.
pkg_check_modules(SDL2_LOGIN_TESTS REQUIRED IMPORTED_TARGET sdl2)
tessel_test(login_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginFlowTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport PkgConfig::SDL2_LOGIN_TESTS)

# The login skins: skin scripts, pictures and the window region, the owner-drawn
# push button, the message box and the options dialog.
tessel_test(skin_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinTest.cpp
  LIBS clientlib tqpackcore testsupport)
# SDL's threads macro differs from the shared precompiled test headers'.
set_target_properties(login_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
