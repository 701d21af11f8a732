# Login: the configuration store and "config.db", the operations on it behind
# the option scripts, and the installation's INI settings.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfigDb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQLoginEvent.cpp
)
# The login dialog and the exchange with the login server.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoginFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayMenu.cpp
)
