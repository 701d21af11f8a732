# XML to Lua tables and the resource-script reader (music, video chat and
# particles join this folder with their own files).
find_package(pugixml 1.11 REQUIRED)

target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ResScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQXml.cpp
)
target_sources(clientlib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WBMusic.cpp)
target_link_libraries(clientlib PUBLIC pugixml::pugixml)

# Particle systems and the video-chat binding of the TQGame table.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VideoChatLua.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBParticle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBParticleList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBParticleLua.cpp
)
