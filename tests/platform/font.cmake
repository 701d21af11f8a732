# The glyph service: face-name mapping, per-glyph fallback, metrics and levels
# (needs the installed fonts: fonts-wqy-zenhei and fonts-dejavu-core).
tessel_test(font_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font/FontTest.cpp
  LIBS platform)
