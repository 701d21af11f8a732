target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceCounted.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQEngineImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQLogWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameWndProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineFigures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineTextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureBudget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnginePackages.cpp
)
target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LuaScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LuaHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQSprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineAnimations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineLuaApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQAnimation.cpp
)
