# The socket library: buffers, the message cutter, client sockets against the
# listening side on loopback.
tessel_test(sockline_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BufferTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientSocketTest.cpp
  LIBS sockline)
