target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FrameFigures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HallFolderWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HallOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptErrorLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQBaseWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBMainWnd.cpp
)
target_sources(clientlib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TQGameLuaApi.cpp)
