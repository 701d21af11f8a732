tessel_test(client_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GamePhaseTest.cpp
  LIBS clientlib testsupport tqpackcore)
target_include_directories(client_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)

tessel_test(client_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
  LIBS clientlib testsupport)
target_compile_definitions(client_startup_tests PRIVATE CLIENT_EXE="$<TARGET_FILE:client>")
add_dependencies(client_startup_tests client)
