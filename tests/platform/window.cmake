# The window and message layer, on SDL's offscreen driver.
tessel_test(window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/WindowLifecycleTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/MessageQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/InputTranslationTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window/DesktopTest.cpp
  LIBS platform testsupport)
