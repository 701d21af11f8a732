# The glyph service: faces found through fontconfig by their Windows names,
# glyphs rendered with FreeType (both stay inside platform/font).
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaceLookup.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
