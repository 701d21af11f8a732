# The client's Lua tables (TQGame with the video functions, WBParticle) and the
# particle systems, in a bare state and inside a running main window.
tessel_test(client_api_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientApiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/extras/ParticleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScriptFilesTest.cpp
  LIBS clientlib testsupport tqpackcore)
# The demo hall's effects are checked with the files its build makes.
target_compile_definitions(client_api_tests PRIVATE DEMO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                                                    DEMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}/content/demo")
add_dependencies(client_api_tests demo)
