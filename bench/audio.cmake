# The mixer: 32 voices mixed into one second of output.
add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/AudioBench.cpp)
target_link_libraries(bench_audio PRIVATE platform benchmark::benchmark_main)
