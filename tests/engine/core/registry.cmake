# The live-object registry that script handles are checked against.
tessel_test(object_registry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectRegistryTest.cpp
  LIBS Tessel)
