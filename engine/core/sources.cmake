target_sources(Tessel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceCounted.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectRegistry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/include/tessel/core/ObjectRegistry.h
)
