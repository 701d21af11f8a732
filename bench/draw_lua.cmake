# The drawing benchmark driven from a Lua loop through the engine's table, the
# form hall scripts draw in; compared with LÖVE drawing from Lua (bench/draw.sh
# gives the peer's figures).
add_executable(bench_draw_lua ${CMAKE_CURRENT_LIST_DIR}/DrawLuaBench.cpp)
target_include_directories(bench_draw_lua PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(bench_draw_lua PRIVATE Tessel platform PkgConfig::LUA51)
