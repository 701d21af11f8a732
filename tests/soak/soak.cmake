# The soak: two minutes of the development server's traffic mode against the
# soak hall (bench/soak.sh). It fails on a message lost, duplicated or
# corrupted, a wrong echo, or more descriptors at the end than at the start.
# Not under the sanitizers, which would double its time in CI.
if(NOT TESSEL_SANITIZE AND NOT TESSEL_FUZZ)
  add_test(NAME soak COMMAND ${CMAKE_SOURCE_DIR}/bench/soak.sh 2 --build ${CMAKE_BINARY_DIR})
  set_tests_properties(soak PROPERTIES LABELS soak TIMEOUT 400)
endif()
