# The GUI toolkit: the element tree, the environment, fonts, the static text and
# the TQGUI tables, on an engine drawing through the recording device (and
# through OpenGL for the pixels of glyphs).
tessel_test(gui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GUIElementTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GUIEnvironmentTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GUIFontTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GUILuaTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GUIPictureTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GUISelectTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GUISelectLuaTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GUIListTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GUIEditBoxTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GUIMultiLineEditBoxTest.cpp
  LIBS Tessel testsupport PkgConfig::LUA51)
target_include_directories(gui_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tests/engine/core)

# Scroll bars, tool bars, windows, containers and the views.
tessel_test(gui_bars_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GUIScrollBarTest.cpp
  LIBS Tessel testsupport PkgConfig::LUA51)
target_include_directories(gui_bars_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tests/engine/core)
target_sources(gui_bars_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GUIWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIToolBarTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FlashPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIBarsLuaTest.cpp)
# The demo hall's scripts that the GUI tests run as the hall does.
target_compile_definitions(gui_tests PRIVATE DEMO_SCRIPT_DIR="${CMAKE_SOURCE_DIR}/content/demo/hall/Script")
