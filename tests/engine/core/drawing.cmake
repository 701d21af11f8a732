# The engine's drawing and textures: logic against the recording device, pixels
# against OpenGL on the offscreen driver.
tessel_test(engine_drawing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FrameFiguresTest.cpp
  LIBS Tessel tqpackcore testsupport PkgConfig::LUA51)
# The frame's figures are held to the drawing benchmark's own frame (bench/DrawWorkload.h).
target_include_directories(engine_drawing_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/bench)

# The full-screen setup needs a display with modes: the same test program once
# more under xvfb-run, where it is installed.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME engine_drawing_full_screen_x11
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:engine_drawing_tests>
                   --gtest_filter=DrawingTest.FullScreenSetupAndBack)
  # Under the X server the display has the mode: its absence fails (see MissingPart.h).
  set_tests_properties(engine_drawing_full_screen_x11 PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=x11"
                       TIMEOUT 60 ENVIRONMENT_MODIFICATION "TESSEL_REQUIRE=string_append:,display-modes")
endif()
