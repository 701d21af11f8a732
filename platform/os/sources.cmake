target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Os.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimerQueue.cpp
)
