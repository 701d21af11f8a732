# Image decoding and encoding, and the DDS reader.
pkg_check_modules(STB_TESTS REQUIRED IMPORTED_TARGET stb)
tessel_test(image_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image/ImageCodecTest.cpp ${CMAKE_CURRENT_LIST_DIR}/image/DdsTest.cpp
  LIBS platform testsupport PkgConfig::STB_TESTS)
