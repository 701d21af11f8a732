# Login: the configuration store and "config.db", the operations on it behind
# the option scripts, and the installation's INI settings.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfigDb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQLoginEvent.cpp
)
# The skinned login-phase dialogs, their skin reader and the exchange with the
# login server; the tray menu's commands.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoginFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginRes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpationDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQBoxDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQPushButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayMenu.cpp
)
