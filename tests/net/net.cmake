# Networking: packets, connections against the development server, cipher and
# digest, the network Lua tables, the player record.

set(_net_support ${CMAKE_CURRENT_LIST_DIR}/support/NetTestSupport.cpp)

tessel_test(net_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketFieldsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CryptTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PlayerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NetLuaApiTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ConnectionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SendQueueTest.cpp ${_net_support}
  LIBS clientlib devservercore testsupport)
target_compile_definitions(net_tests PRIVATE DEVSERVER_PROGRAM="$<TARGET_FILE:devserver>")
add_dependencies(net_tests devserver)

# The connections are process-wide objects made on first use: what happens
# before a connection's first Connect is tested in a process of its own.
tessel_test(net_first_use_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirstUseTest.cpp ${_net_support}
  LIBS clientlib devservercore testsupport)
