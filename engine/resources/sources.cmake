target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GuiScriptEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaChunk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaLibraries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQHallFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQPackageFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQPackageList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQPFileLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQScriptFile.cpp
)
