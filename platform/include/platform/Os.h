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

// The per-user folder of this installation, with its trailing separator:
// $XDG_DATA_HOME/tessel/<installation id>/ (~/.local/share when the variable is
// unset or not absolute). It exists only for an installation whose program
// directory the user cannot write; for a portable one, and when the folder
// cannot be made, the answer is empty. The folder is made on the first call
// that needs it; a failure is logged once with the path and the reason.
PLATFORM_API std::string UserDirectory();

// True when the user can write the program directory itself (a portable
// installation): files are written in place and no user folder is used.
PLATFORM_API bool ProgramDirectoryWritable();

// The folder where this installation's files are written: the program
// directory when it is writable, otherwise the user's folder; empty when
// neither can be written (the settings then cannot be kept).
PLATFORM_API std::string WritableDirectory();

// The name of the installation's user folder under $XDG_DATA_HOME/tessel/:
// the program directory's last name and a digest of its whole path, so two
// installations never share settings ("tessel-1f0c...").
PLATFORM_API std::string InstallationId(const std::string& programDirectory);

// One log line for a file that could not be written: the path and the reason
// (the errno of the failed call).
PLATFORM_API void LogWriteFailure(const std::string& path, int error);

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
