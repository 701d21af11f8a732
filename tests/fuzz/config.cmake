# libFuzzer target of the "config.db" reader (see resources.cmake for the rules
# of the fuzz builds). Built from the reader's own source: it needs nothing else
# of the client. Runs for a bounded time under the "fuzz" label.
if(TESSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_config_db ${CMAKE_CURRENT_LIST_DIR}/ConfigDbFuzz.cpp
                                ${CMAKE_SOURCE_DIR}/client/login/ConfigDb.cpp)
  target_include_directories(fuzz_config_db PRIVATE ${CMAKE_SOURCE_DIR}/client)
  target_compile_options(fuzz_config_db PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_config_db PRIVATE -fsanitize=fuzzer,address,undefined)

  # New inputs go to the build tree; the checked-in seeds are only read.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_config_db)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_config_db
    COMMAND fuzz_config_db -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
            ${work} ${CMAKE_CURRENT_LIST_DIR}/corpus/configdb)
  set_tests_properties(fuzz_config_db PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
