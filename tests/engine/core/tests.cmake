tessel_test(engine_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogWindowTest.cpp
  LIBS Tessel testsupport)
target_include_directories(engine_core_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
