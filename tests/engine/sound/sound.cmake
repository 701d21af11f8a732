# The sound manager, static and streamed sounds pulled through the mixer, and
# the "TQSound" table through the engine.
tessel_test(sound_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SoundLuaTest.cpp
  LIBS Tessel tqpackcore testsupport PkgConfig::LUA51)
target_include_directories(sound_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tests/engine/core)
