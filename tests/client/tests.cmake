tessel_test(client_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GamePhaseTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HallFolderWatchTest.cpp
  LIBS clientlib testsupport tqpackcore)
target_include_directories(client_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)

tessel_test(client_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
  LIBS clientlib testsupport)
target_compile_definitions(client_startup_tests PRIVATE CLIENT_EXE="$<TARGET_FILE:client>")
add_dependencies(client_startup_tests client)

# The main window's video-chat calls: the kit's client made when it opens and
# the relay login by local.ini's [Video] settings, against the development
# server's relay listener.
tessel_test(client_video_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoLoginTest.cpp
  LIBS clientlib devservercore tqpackcore testsupport)
