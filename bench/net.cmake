# The whole receive path: the development server sends a burst of small packets,
# the client's socket thread turns them into queue records, and the main thread
# hands each to a Lua handler that reads two fields.
set(_bench_net_sources ${CMAKE_CURRENT_LIST_DIR}/NetReceiveBench.cpp)
# While the application object is not yet part of clientlib, the network tests'
# stand-in for its queue operations is used (see tests/net/net.cmake).
get_target_property(_bench_client_sources clientlib SOURCES)
list(FILTER _bench_client_sources INCLUDE REGEX "shell/TQApp\\.cpp$")
if(NOT _bench_client_sources)
  list(APPEND _bench_net_sources ${CMAKE_SOURCE_DIR}/tests/net/support/AppStandIn.cpp
                                 ${CMAKE_SOURCE_DIR}/client/shell/MessageQueue.cpp)
endif()
add_executable(bench_net_receive ${_bench_net_sources})
target_link_libraries(bench_net_receive PRIVATE clientlib devservercore benchmark::benchmark_main)
