target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ClientMain.cpp
)
