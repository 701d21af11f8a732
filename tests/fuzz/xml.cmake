# libFuzzer target of TQXml.XML2LuaTable (see resources.cmake for the rules of
# the fuzz builds). Built from the converter's own source, so that it alone
# carries the fuzzer's instrumentation and the target needs nothing else of the
# client.
if(TESSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_package(pugixml 1.11 REQUIRED)
  add_executable(fuzz_xml ${CMAKE_CURRENT_LIST_DIR}/XmlFuzz.cpp ${CMAKE_SOURCE_DIR}/client/extras/TQXml.cpp)
  target_include_directories(fuzz_xml PRIVATE ${CMAKE_SOURCE_DIR}/client)
  target_compile_options(fuzz_xml PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_xml PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_xml PRIVATE Tessel platform PkgConfig::LUA51 pugixml::pugixml)

  # New inputs go to the build tree; the checked-in seeds are only read. The
  # converter's trace line for every bad document would flood the log, so the
  # target's stderr is closed (libFuzzer keeps its own reports).
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_xml)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_xml
    COMMAND fuzz_xml -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -close_fd_mask=2
            -dict=${CMAKE_CURRENT_LIST_DIR}/xml.dict ${work} ${CMAKE_CURRENT_LIST_DIR}/corpus/xml)
  set_tests_properties(fuzz_xml PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
