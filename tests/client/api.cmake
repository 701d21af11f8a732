# The client's Lua tables (TQGame with the video functions, WBParticle) and the
# particle systems, in a bare state and inside a running main window.
tessel_test(client_api_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientApiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/extras/ParticleTest.cpp
  LIBS clientlib testsupport tqpackcore)
