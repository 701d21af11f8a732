target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FlashPlayer.cpp
)
