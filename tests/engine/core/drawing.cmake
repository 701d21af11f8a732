# The engine's drawing and textures: logic against the recording device, pixels
# against OpenGL on the offscreen driver.
tessel_test(engine_drawing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
  LIBS Tessel tqpackcore testsupport PkgConfig::LUA51)
target_include_directories(engine_drawing_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
