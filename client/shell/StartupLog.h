#pragma once

namespace client {

// With TESSEL_STARTUP_LOG set, writes "startup: <stage> <ms>" to the debug
// output, the time on the system's monotonic clock (CLOCK_MONOTONIC, in
// milliseconds), so that a launcher reading the same clock (bench/startup.sh)
// sees how long each step from its start to the hall's first frame took.
// Costs nothing otherwise.
void MarkStartup(const char* stage);

} // namespace client
