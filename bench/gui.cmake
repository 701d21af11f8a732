# The GUI's drawing costs (bench/GuiBench.cpp): cached text, first use of new
# glyphs, and a static GUI against the same drawing done directly.
add_executable(bench_gui ${CMAKE_CURRENT_LIST_DIR}/GuiBench.cpp)
target_include_directories(bench_gui PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_gui PRIVATE Tessel platform)
