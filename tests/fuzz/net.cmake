# Fuzz targets of the network readers: the message reader that cuts the byte
# stream into messages, and typed packet reads. Built only with TESSEL_FUZZ
# (clang); each runs for a bounded time under the "fuzz" label.
if(TESSEL_FUZZ)
  # The code under test is compiled into each target so the fuzzer sees inside it.
  set(net_fuzz_sources
    ${CMAKE_SOURCE_DIR}/sockline/src/Buffer.cpp
    ${CMAKE_SOURCE_DIR}/sockline/src/SocketSettings.cpp
    ${CMAKE_SOURCE_DIR}/client/net/ByteBuffer.cpp
    ${CMAKE_SOURCE_DIR}/client/net/ClientText.cpp
    ${CMAKE_SOURCE_DIR}/client/net/PacketFields.cpp)
  foreach(name fuzz_message_reader fuzz_packet_reads)
    if(name STREQUAL fuzz_message_reader)
      set(source ${CMAKE_CURRENT_LIST_DIR}/MessageReaderFuzz.cpp)
    else()
      set(source ${CMAKE_CURRENT_LIST_DIR}/PacketReadsFuzz.cpp)
    endif()
    add_executable(${name} ${source} ${net_fuzz_sources})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/sockline/include ${CMAKE_SOURCE_DIR}/client)
    target_link_libraries(${name} PRIVATE Tessel platform PkgConfig::LUA51)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endforeach()
endif()
