# The whole receive path: the development server sends a burst of small packets,
# the client's socket thread turns them into queue records, and the main thread
# hands each to a Lua handler that reads two fields.
add_executable(bench_net_receive ${CMAKE_CURRENT_LIST_DIR}/NetReceiveBench.cpp)
target_link_libraries(bench_net_receive PRIVATE clientlib devservercore benchmark::benchmark_main)
