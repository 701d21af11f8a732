# Networking: packets and their fields, the four server connections, cipher and
# digest, the network Lua tables; and the player record of the game host.
target_sources(clientlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ByteBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RDCrypt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TQMD5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WBNet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetSendQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppNetBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetLuaApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../host/TQPlayer.cpp
)
target_link_libraries(clientlib PUBLIC sockline)

# The installation's file key setting lands beside the program.
configure_file(${CMAKE_CURRENT_LIST_DIR}/filekey.ini ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/filekey.ini COPYONLY)
