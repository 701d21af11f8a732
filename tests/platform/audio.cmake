# The WAV reader, the mixer pulled block by block, and the outputs.
tessel_test(audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/WaveReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/audio/MixerTest.cpp
  LIBS platform testsupport)
