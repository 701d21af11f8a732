target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ClientMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowScale.cpp
)
