# libFuzzer target of the particle definition reader and the systems made from
# what it reads (see resources.cmake for the rules of the fuzz builds). Built
# from the particle code's own source and the engine's value types it uses, so
# that it needs neither the engine nor the platform library.
if(TESSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_particle_definition ${CMAKE_CURRENT_LIST_DIR}/ParticleDefinitionFuzz.cpp
    ${CMAKE_SOURCE_DIR}/client/extras/WBParticle.cpp
    ${CMAKE_SOURCE_DIR}/engine/foundation/TQRandom.cpp ${CMAKE_SOURCE_DIR}/engine/foundation/TQColor.cpp
    ${CMAKE_SOURCE_DIR}/engine/foundation/TQVector.cpp ${CMAKE_SOURCE_DIR}/engine/core/ReferenceCounted.cpp)
  target_include_directories(fuzz_particle_definition PRIVATE ${CMAKE_SOURCE_DIR}/client
    ${CMAKE_SOURCE_DIR}/engine/include ${CMAKE_SOURCE_DIR}/engine/foundation ${CMAKE_SOURCE_DIR}/platform/include)
  target_compile_options(fuzz_particle_definition PRIVATE -fsanitize=fuzzer,address,undefined
                                                          -fno-omit-frame-pointer)
  target_link_options(fuzz_particle_definition PRIVATE -fsanitize=fuzzer,address,undefined)

  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_particle_definition)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_particle_definition
    COMMAND fuzz_particle_definition -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work}
            ${CMAKE_CURRENT_LIST_DIR}/corpus/particle)
  set_tests_properties(fuzz_particle_definition PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
