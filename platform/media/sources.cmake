# Media files (the client's music) through GStreamer's playbin; GStreamer stays
# inside platform/.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp)
target_link_libraries(platform PRIVATE PkgConfig::GSTREAMER)
