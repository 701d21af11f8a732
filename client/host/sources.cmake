target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TQBaseWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBMainWnd.cpp
)
target_sources(clientlib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TQGameLuaApi.cpp)
