# The graphics device: recording device logic and OpenGL pixels (offscreen driver).
tessel_test(gfx_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx/RecordingDeviceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gfx/GLDeviceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gfx/GLDeviceAtlasTest.cpp
  LIBS platform)
