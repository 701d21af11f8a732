# Sprites, animations and the engine's Lua tables, with the script handles
# checked against the live-object registry.
tessel_test(engine_lua_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpriteTest.cpp ${CMAKE_CURRENT_LIST_DIR}/EngineLuaTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AnimationTest.cpp
  LIBS Tessel tqpackcore testsupport PkgConfig::LUA51 gif)
target_include_directories(engine_lua_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
