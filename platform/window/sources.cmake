# Windows, message queues and input over SDL2 (SDL stays inside platform/).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IconCursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IconFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTranslation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Windowing.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::SDL2)
# Xlib's macros (None, Bool, Status, ...) would leak into the sources batched
# after this one.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SoftwareFrame.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Window shapes (SetWindowRegion) through the X11 Shape extension when SDL runs
# on X11; without libXext regions are only recorded.
pkg_check_modules(XEXT IMPORTED_TARGET xext x11)
if(XEXT_FOUND)
  target_compile_definitions(platform PRIVATE TESSEL_HAVE_XSHAPE)
  target_link_libraries(platform PRIVATE PkgConfig::XEXT)
endif()
# The tray icon on the session bus through GLib's GDBus (GLib stays inside
# platform/).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(platform PRIVATE PkgConfig::GIO)
# GLib's TRUE/FALSE and the system's types stay out of the sources batched
# with it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Tray.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
