# Image decoding and encoding: stb_image / stb_image_write (Debian's libstb).
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImageCodec.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::STB)
