#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Text.h"

namespace platform {

// Full path of the running executable (UTF-8, native separators).
PLATFORM_API std::string ExecutablePath();

// Directory of the running executable with its trailing separator ("/opt/client/").
// This is the program directory that every relative file name of the system starts
// from. SetProgramDirectory replaces it for the whole process (tests, tools that
// work on an installation elsewhere); an empty text restores the executable's.
PLATFORM_API std::string ProgramDirectory();
PLATFORM_API void SetProgramDirectory(const std::string& directory);

// System millisecond clock: monotonic, wraps around at 2^32 like the Windows one.
PLATFORM_API uint32_t TickCount();

PLATFORM_API void SleepMs(unsigned milliseconds);

// Gives the memory the allocator holds free back to the system. For the end of
// a phase that freed much (the login dialog, a hall's loading): the allocator
// keeps freed blocks for reuse otherwise, and they stay in the process's
// resident memory.
PLATFORM_API void ReturnFreeMemory();

// The debugger's output line. Standard error stands in for the debugger; the text
// is written as is (callers end their lines themselves).
PLATFORM_API void DebugOutput(std::string_view utf8);
PLATFORM_API void DebugOutput(WStringView text);

// Local wall-clock time of day.
struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
PLATFORM_API LocalTime LocalTimeOfDay();

// Copies a file over another, replacing it when it exists. The copy is written to
// a temporary file beside the destination and renamed over it, so the destination
// is either the old file or the whole new one, never a half-written mix (the
// updater replaces itself this way). The source's permission bits, the executable
// ones among them, are kept. False when the source is not a readable regular file
// or the destination folder cannot be written.
PLATFORM_API bool CopyFileOver(const std::string& from, const std::string& to);

// Removes a file (not a folder). False when there is none or it cannot be removed.
PLATFORM_API bool DeleteFile(const std::string& path);

} // namespace platform
