# The graphics device: OpenGL 3.3 core through libepoxy, and the recording device.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BatchQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxMath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingDevice.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::EPOXY PkgConfig::SDL2)
