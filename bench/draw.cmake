# The drawing benchmark against LÖVE (bench/draw.sh): the engine's side of the
# workload, and a target that runs the whole comparison.
add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/DrawBench.cpp)
target_include_directories(bench_draw PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_draw PRIVATE Tessel platform)
add_custom_target(run_draw_bench
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/draw.sh ${CMAKE_BINARY_DIR}
  DEPENDS bench_draw
  USES_TERMINAL)
