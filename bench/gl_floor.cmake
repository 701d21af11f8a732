# The floor of the drawing workload (bench/GlFloorBench.cpp): the same quads
# straight through OpenGL, for bench/draw.sh to print the engine's ratio to it.
pkg_check_modules(FLOOR_EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(FLOOR_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_executable(bench_gl_floor ${CMAKE_CURRENT_LIST_DIR}/GlFloorBench.cpp)
target_link_libraries(bench_gl_floor PRIVATE PkgConfig::FLOOR_EPOXY PkgConfig::FLOOR_SDL2)
