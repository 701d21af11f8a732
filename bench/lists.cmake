# The report list's costs (bench/ListBench.cpp): a frame with 100 and with
# 10,000 rows, and sorting 10,000 rows by a column.
add_executable(bench_lists ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp)
target_include_directories(bench_lists PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_lists PRIVATE Tessel platform)
