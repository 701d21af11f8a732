# Image decoding and encoding.
pkg_check_modules(STB_TESTS REQUIRED IMPORTED_TARGET stb)
tessel_test(image_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image/ImageCodecTest.cpp
  LIBS platform testsupport PkgConfig::STB_TESTS)
