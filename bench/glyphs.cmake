# A page of glyph-sized textures drawn each frame (bench_glyphs): draw calls and
# ms/frame with and without atlas pages.
add_executable(bench_glyphs ${CMAKE_CURRENT_LIST_DIR}/GlyphPageBench.cpp)
target_include_directories(bench_glyphs PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_glyphs PRIVATE Tessel platform)
