# Sound output: our WAV reader and mixer, played through SDL2 audio (SDL stays
# inside platform/).
pkg_check_modules(SDL2_AUDIO REQUIRED IMPORTED_TARGET sdl2)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WaveReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Output.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::SDL2_AUDIO)
target_link_libraries(platform PRIVATE ${CMAKE_DL_LIBS})
