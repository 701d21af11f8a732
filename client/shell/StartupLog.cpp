/*
 * Writes a start-up stage and the steady clock's milliseconds as one debug line, if
 * TESSEL_STARTUP_LOG exists in the environment; an empty value counts too.
 */
#include "shell/StartupLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Os.h"

namespace client {

void MarkStartup(const char* stage) {
    // Looked up once, on the first call.
    static const bool wanted = std::getenv("TESSEL_STARTUP_LOG") != nullptr;
    if (!wanted)
        return;
    // steady_clock is CLOCK_MONOTONIC here.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    char line[128];
    std::snprintf(line, sizeof line, "startup: %s %.3f\n", stage, ms);
    platform::DebugOutput(line);
}

} // namespace client
