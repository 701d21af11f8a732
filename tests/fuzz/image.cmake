# Fuzz target of the image readers (PNG, BMP, JPEG, TGA through stb_image behind
# our header checks, and our DDS reader and DXT decoder). Built only with
# TESSEL_FUZZ (clang); runs for a bounded time under the "fuzz" label.
if(TESSEL_FUZZ)
  pkg_check_modules(STB_FUZZ REQUIRED IMPORTED_TARGET stb)
  # The readers are compiled into the target so the fuzzer sees inside them.
  add_executable(fuzz_image ${CMAKE_CURRENT_LIST_DIR}/ImageFuzz.cpp
                 ${CMAKE_SOURCE_DIR}/platform/image/ImageCodec.cpp ${CMAKE_SOURCE_DIR}/platform/image/DdsReader.cpp)
  target_include_directories(fuzz_image PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  # The DDS reader's mip-chain count lives with the graphics device.
  target_link_libraries(fuzz_image PRIVATE PkgConfig::STB_FUZZ platform)
  target_compile_options(fuzz_image PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(fuzz_image PRIVATE -fsanitize=fuzzer,address,undefined)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/fuzz_image)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz_image COMMAND fuzz_image -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${work}
           ${CMAKE_CURRENT_LIST_DIR}/corpus/image)
  set_tests_properties(fuzz_image PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
