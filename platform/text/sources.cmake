target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CodePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WideFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WideString.cpp
)
