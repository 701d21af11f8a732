# The scene's cost (bench/SceneBench.cpp): 5,000 sprite nodes stepped and drawn
# against the same quads drawn directly.
add_executable(bench_scene ${CMAKE_CURRENT_LIST_DIR}/SceneBench.cpp)
target_include_directories(bench_scene PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_scene PRIVATE Tessel platform)
