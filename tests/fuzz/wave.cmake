# Fuzz target of the WAV reader (chunks, format checks, data sizes) and of the
# mixer playing what it accepted. Built only with TESSEL_FUZZ (clang); runs for a
# bounded time under the "fuzz" label.
if(TESSEL_FUZZ)
  add_executable(fuzz_wave ${CMAKE_CURRENT_LIST_DIR}/WaveFuzz.cpp ${CMAKE_SOURCE_DIR}/platform/audio/WaveReader.cpp
                 ${CMAKE_SOURCE_DIR}/platform/audio/Mixer.cpp)
  target_include_directories(fuzz_wave PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  target_compile_options(fuzz_wave PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_wave PRIVATE -fsanitize=fuzzer,address,undefined)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_wave)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_wave COMMAND fuzz_wave -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work}
           ${CMAKE_CURRENT_LIST_DIR}/corpus/wave)
  set_tests_properties(fuzz_wave PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
