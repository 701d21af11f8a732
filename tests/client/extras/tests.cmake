tessel_test(xml_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ResScriptTest.cpp
  LIBS clientlib testsupport)

# The music list on the media framework: ids, options, completion, looping and
# focus, the trace lines and the "WBMusic" table. The test makes its MP3, Ogg
# and FLAC files with the framework's own encoders.
pkg_check_modules(GSTREAMER_TESTS REQUIRED IMPORTED_TARGET gstreamer-1.0)
tessel_test(music_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicTest.cpp
  LIBS clientlib testsupport PkgConfig::GSTREAMER_TESTS)
# The media framework is not started before the first music item: its own
# program, so that no other test has started it first.
tessel_test(music_startup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicStartupTest.cpp
  LIBS clientlib testsupport)

# Its sources are compiled with the threads macro of the media and window
# libraries, which the shared precompiled test headers were built without.
set_target_properties(music_tests PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
