# The skinned-dialog toolkit: canvas primitives, key-colour regions, controls and
# dialogs driven through synthetic input on SDL's offscreen driver.
tessel_test(dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CanvasTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DialogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ControlsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ListBoxTest.cpp
  LIBS platform testsupport)

# The window shape under a real X server: the test program runs under xvfb-run
# with the x11 driver (and skips itself on any other driver).
pkg_check_modules(XEXT_TESTS IMPORTED_TARGET xext x11)
pkg_check_modules(SDL2_DIALOG_TESTS IMPORTED_TARGET sdl2)
find_program(XVFB_RUN xvfb-run)
if(XEXT_TESTS_FOUND AND SDL2_DIALOG_TESTS_FOUND)
  tessel_test(dialog_x11_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShapeX11Test.cpp
    LIBS platform PkgConfig::SDL2_DIALOG_TESTS PkgConfig::XEXT_TESTS)
  if(XVFB_RUN)
    add_test(NAME dialog_shape_x11
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:dialog_x11_tests>)
    # Under the X server the driver is there: its absence fails (see MissingPart.h).
    set_tests_properties(dialog_shape_x11 PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=x11" TIMEOUT 60
                         ENVIRONMENT_MODIFICATION "TESSEL_REQUIRE=string_append:,x11")
  endif()
endif()

# Its sources are compiled with the threads macro of the media and window
# libraries, which the shared precompiled test headers were built without.
set_target_properties(dialog_x11_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
