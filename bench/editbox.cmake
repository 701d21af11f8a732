# The multi-line edit box's frame (bench/EditBoxBench.cpp): a chat log of 50
# lines against one of 5,000, scrolled and drawn.
add_executable(bench_editbox ${CMAKE_CURRENT_LIST_DIR}/EditBoxBench.cpp)
target_include_directories(bench_editbox PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_editbox PRIVATE Tessel platform)
