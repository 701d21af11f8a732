target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceCounted.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineInstance.cpp
)
