# Particle systems (update and draw) against the same quads drawn directly.
add_executable(bench_particles ${CMAKE_CURRENT_LIST_DIR}/ParticleBench.cpp
                               ${CMAKE_SOURCE_DIR}/client/extras/WBParticle.cpp
                               ${CMAKE_SOURCE_DIR}/client/extras/WBParticleList.cpp)
target_include_directories(bench_particles PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/client)
target_link_libraries(bench_particles PRIVATE Tessel platform)
