#pragma once

#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Text.h"

// Starting other programs. Programs are always started from an executable path
// and an argument vector, never through a shell command line, so no character of
// an argument can change what is run.
namespace platform {

using ProcessId = int;

// Starts the program with the given arguments (argv[0] is the executable path)
// and does not wait for it; the child is reaped in the background when it ends.
// False when the program cannot be started (missing, not executable).
PLATFORM_API bool StartProcess(const std::string& executable, const std::vector<std::string>& args);

// Starts the program like StartProcess but leaves it to the caller, who must
// WaitProcess for it. Returns the child's id, 0 when it cannot be started.
PLATFORM_API ProcessId SpawnProcess(const std::string& executable, const std::vector<std::string>& args);

// Waits for a child from SpawnProcess to end, at most timeoutMs milliseconds
// (negative: without limit). True when it ended; exitCode then holds its exit
// status, or 128 + the signal number when a signal ended it. False on time-out
// (the child can be waited for again) or when the id is not a child of ours.
PLATFORM_API bool WaitProcess(ProcessId pid, int& exitCode, int timeoutMs = -1);

// Runs a program found on PATH (argv[0] is its name) with the given arguments,
// waits for it to end and collects what it wrote to its standard output.
// Standard input reads nothing and standard error is left as ours. False when it
// cannot be started; exitCode as for WaitProcess.
PLATFORM_API bool RunForOutput(const std::string& program, const std::vector<std::string>& args,
                               std::string& output, int& exitCode);

// Is the program on PATH (an executable regular file in one of its folders)?
PLATFORM_API bool FindOnPath(const std::string& program);

// Opens a file or address with the desktop's default program, through xdg-open
// found on PATH. The target is handed over as one argument. False when the target
// is empty or starts with "-" (it would be read as an option), or when xdg-open
// is missing or cannot be started; true once it runs.
PLATFORM_API bool ShellOpen(const std::string& target);

// Program files carry no ".exe" on this platform and are named in lower case: the
// Windows name of a program ("Update.exe", "Update\\Update.exe") loses a trailing
// ".exe" (in any letter case) and its file name is lowered ("update",
// "Update\\update"), which also keeps the program "update" apart from the folder
// "Update" beside it. Other names come back unchanged.
PLATFORM_API WString ProgramFileName(WStringView windowsName);

} // namespace platform
