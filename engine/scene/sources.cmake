target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SceneManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lua/TQScene.cpp
)
