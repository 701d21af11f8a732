# Fuzz targets of the resource readers: packages and compiled Lua chunks from
# the original platform. Built only with TESSEL_FUZZ (clang); each runs for a
# bounded time under the "fuzz" label, which the default test runs leave out.
if(TESSEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSEL_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()

  # The engine's code, built once more with coverage instrumentation and the
  # sanitizers so the fuzzer sees inside it. Shared by every engine fuzz target.
  if(NOT TARGET tessel_fuzz_engine)
    get_target_property(tessel_sources Tessel SOURCES)
    add_library(tessel_fuzz_engine STATIC ${tessel_sources})
    target_include_directories(tessel_fuzz_engine
      PUBLIC $<TARGET_PROPERTY:Tessel,INTERFACE_INCLUDE_DIRECTORIES>
      PRIVATE ${CMAKE_SOURCE_DIR}/engine)
    target_link_libraries(tessel_fuzz_engine PUBLIC platform PkgConfig::LUA51)
    target_compile_options(tessel_fuzz_engine PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-omit-frame-pointer)
  endif()

  function(tessel_fuzz_target name source corpus)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE tessel_fuzz_engine)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    # New inputs go to the build tree; the checked-in seeds are only read.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work}
             ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endfunction()

  tessel_fuzz_target(fuzz_package_reader ${CMAKE_CURRENT_LIST_DIR}/PackageReaderFuzz.cpp package)
  tessel_fuzz_target(fuzz_lua_chunk ${CMAKE_CURRENT_LIST_DIR}/LuaChunkFuzz.cpp luachunk)
endif()
