# The WAV reader, the mixer pulled block by block, and the outputs.
tessel_test(audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/WaveReaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/audio/MixerTest.cpp
  LIBS platform testsupport)

# Sound through a PulseAudio server of the test's own (null sink, recorded with
# parec): the mixer through SDL's PulseAudio driver, music through GStreamer;
# and the output on a machine without any sound device.
tessel_test(sound_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/SoundServerTest.cpp
  LIBS platform testsupport)
