# The skinned-dialog toolkit of the login phase: a software canvas and controls
# drawn into it, shown through the window layer.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupMenu.cpp
)
