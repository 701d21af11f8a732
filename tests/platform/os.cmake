# Processes, single-instance lock, timer queue, file copy, and the updater.
add_executable(os_test_helper ${CMAKE_CURRENT_LIST_DIR}/os/OsTestHelper.cpp)
target_link_libraries(os_test_helper PRIVATE platform)

tessel_test(os_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/os/SingleInstanceLockTest.cpp ${CMAKE_CURRENT_LIST_DIR}/os/ProcessTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/os/TimerQueueTest.cpp ${CMAKE_CURRENT_LIST_DIR}/os/FileCopyTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/os/UpdateTest.cpp
  LIBS platform testsupport)
add_dependencies(os_tests os_test_helper update)
target_compile_definitions(os_tests PRIVATE
  OS_TEST_HELPER="$<TARGET_FILE:os_test_helper>"
  UPDATE_PROGRAM="$<TARGET_FILE:update>"
  PLATFORM_LIBRARY="$<TARGET_FILE:platform>")
