# Image decoding and encoding: stb_image / stb_image_write (Debian's libstb), and
# our own DDS reader.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImageCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdsReader.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::STB)
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GifDecoder.cpp)
target_link_libraries(platform PRIVATE gif)
