# The skinned-dialog toolkit: canvas primitives, key-colour regions, controls and
# dialogs driven through synthetic input on SDL's offscreen driver.
tessel_test(dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CanvasTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DialogTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ControlsTest.cpp
  LIBS platform testsupport)
