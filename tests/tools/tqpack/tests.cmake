tessel_test(tqpack_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TqpackTest.cpp
  LIBS Tessel tqpackcore testsupport)
target_compile_definitions(tqpack_tests PRIVATE TQPACK_PATH="$<TARGET_FILE:tqpack>")
add_dependencies(tqpack_tests tqpack)
