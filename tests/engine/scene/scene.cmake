# The scene graph: node placement, animation stepping, the drawing passes, the
# engine's frame order and the TQScene table, on an engine drawing through the
# recording device.
tessel_test(scene_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SceneTest.cpp
  LIBS Tessel testsupport PkgConfig::LUA51)
target_include_directories(scene_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tests/engine/core
                                               ${CMAKE_SOURCE_DIR}/tests/engine/gui)
