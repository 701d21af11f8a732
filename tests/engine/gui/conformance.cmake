# The TQGUI widget tables against the list scripts are written for: all 23
# tables, every function, its neutral answer and its creation type text. A
# program of its own, so that it can be left out of a run (ctest -E gui_conformance).
tessel_test(gui_conformance_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GUIConformanceTest.cpp
  LIBS Tessel testsupport PkgConfig::LUA51)
target_include_directories(gui_conformance_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine
                           ${CMAKE_SOURCE_DIR}/tests/engine/core)
