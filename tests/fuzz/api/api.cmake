# The hall's Lua API under hostile calls: every function of every table of the
# hall's state, with arguments a script could give. A short seeded run in the
# normal suites; longer runs by hand (see HallApiFuzzTest.cpp).
tessel_test(hall_api_fuzz_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HallApiFuzzTest.cpp
  LIBS clientlib testsupport tqpackcore PkgConfig::LUA51)
target_include_directories(hall_api_fuzz_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_compile_definitions(hall_api_fuzz_tests
  PRIVATE HALL_API_FUZZ_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/HallApiFuzz.lua")
