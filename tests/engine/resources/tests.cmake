tessel_test(resources_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PackageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LuaChunkTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScriptFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ChunkWriter.cpp
          ${CMAKE_CURRENT_LIST_DIR}/EnginePackagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HallFolderTest.cpp
  LIBS Tessel tqpackcore testsupport PkgConfig::LUA51)
