# Fuzz target of the GIF decoder (giflib behind our size checks and frame
# composition). Built only with TESSEL_FUZZ (clang); runs for a bounded time
# under the "fuzz" label.
if(TESSEL_FUZZ)
  add_executable(fuzz_gif ${CMAKE_CURRENT_LIST_DIR}/GifFuzz.cpp ${CMAKE_SOURCE_DIR}/platform/image/GifDecoder.cpp)
  target_include_directories(fuzz_gif PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  target_link_libraries(fuzz_gif PRIVATE gif)
  target_compile_options(fuzz_gif PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_gif PRIVATE -fsanitize=fuzzer,address,undefined)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_gif)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_gif COMMAND fuzz_gif -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work}
           ${CMAKE_CURRENT_LIST_DIR}/corpus/gif)
  set_tests_properties(fuzz_gif PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
