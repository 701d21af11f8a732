# Fuzz targets of the readers of outside input that the other files leave out:
# the login server's reply and server list, INI files, the script list files
# and the engine's text getters, animation description scripts, icons and
# cursors, and "config.db" through the login settings' wrapper. Built only with
# TESSEL_FUZZ (clang); each runs for a bounded time under the "fuzz" label. The
# code under test is compiled into each target so the fuzzer sees inside it.
if(TESSEL_FUZZ)
  function(tessel_fuzz_reader name corpus)
    cmake_parse_arguments(F "" "DICT" "SOURCES;LIBS;INCLUDES" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${F_INCLUDES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work})
    set(dict)
    if(F_DICT)
      set(dict -dict=${CMAKE_CURRENT_LIST_DIR}/${F_DICT})
    endif()
    add_test(NAME ${name}
      COMMAND ${name} -max_total_time=${TESSEL_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -close_fd_mask=2
              ${dict} ${work} ${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endfunction()

  # These targets compile some of the client library's sources themselves and
  # link the library for the rest; in the library those sources stay objects of
  # their own, or an object batched with them would bring in a second copy.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/client/login/LoginFlow.cpp
    ${CMAKE_SOURCE_DIR}/client/login/TQLoginEvent.cpp ${CMAKE_SOURCE_DIR}/client/login/ConfigDb.cpp
    ${CMAKE_SOURCE_DIR}/client/net/RDCrypt.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR}/client PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  tessel_fuzz_reader(fuzz_login_reply loginreply
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginReplyFuzz.cpp ${CMAKE_SOURCE_DIR}/client/login/LoginFlow.cpp
    LIBS clientlib)
  tessel_fuzz_reader(fuzz_ini ini
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFuzz.cpp ${CMAKE_SOURCE_DIR}/platform/fs/IniFile.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/platform
    LIBS platform)
  tessel_fuzz_reader(fuzz_icon_cursor icon
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconCursorFuzz.cpp ${CMAKE_SOURCE_DIR}/platform/window/IconFormat.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/platform
    LIBS platform)
  tessel_fuzz_reader(fuzz_config_file configfile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigFileFuzz.cpp ${CMAKE_SOURCE_DIR}/client/login/TQLoginEvent.cpp
            ${CMAKE_SOURCE_DIR}/client/login/ConfigDb.cpp ${CMAKE_SOURCE_DIR}/client/net/RDCrypt.cpp
    LIBS clientlib)
  # The engine's own code is the instrumented copy of resources.cmake.
  tessel_fuzz_reader(fuzz_script_text scripttext
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptTextFuzz.cpp
    LIBS tessel_fuzz_engine)
  # Lua's words, so that loops and functions come up early.
  tessel_fuzz_reader(fuzz_anim_script animscript DICT animscript.dict
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimScriptFuzz.cpp
    LIBS tessel_fuzz_engine)
endif()
