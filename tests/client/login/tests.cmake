# The login's configuration: the plain layout of "config.db", the file on disk
# with its cipher, the option operations and the installation's INI settings.
tessel_test(config_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigDbTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConfigFileTest.cpp
  LIBS clientlib testsupport)
