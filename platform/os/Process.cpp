#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/Os.h"

namespace platform {
namespace {

// Starts the program; searchPath looks the executable up on PATH like a shell
// would, but still without one. Returns the child's id or 0.
ProcessId Spawn(const std::string& executable, const std::vector<std::string>& args, bool searchPath,
                int outputFd = -1) {
    if (executable.empty() || executable.find('\0') != std::string::npos)
        return 0;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& arg : args) {
        // An argument cannot carry a zero byte; cutting it short would pass
        // something other than what the caller gave.
        if (arg.find('\0') != std::string::npos)
            return 0;
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    // A collected output goes to the child's standard output before the other
    // descriptors are closed.
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Our own descriptors are opened close-on-exec; this also keeps out those of
    // libraries that were not, so the child holds no lock, socket or file of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    // The child starts with no blocked signals and with SIGPIPE at its default,
    // whatever the socket layer chose for this process.
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attr, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int rc = searchPath ? posix_spawnp(&pid, executable.c_str(), &actions, &attr, argv.data(), environ)
                        : posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        DebugOutput("cannot start " + executable + ": " + std::generic_category().message(rc) + "\n");
        return 0;
    }
    return pid;
}

// A child nobody waits for would stay behind as a zombie for the rest of our
// life; one small thread per started program waits for it instead.
void ReapInBackground(ProcessId pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread: the child is reaped when this process ends.
    }
}

} // namespace

bool StartProcess(const std::string& executable, const std::vector<std::string>& args) {
    ProcessId pid = Spawn(executable, args, false);
    if (pid == 0)
        return false;
    ReapInBackground(pid);
    return true;
}

ProcessId SpawnProcess(const std::string& executable, const std::vector<std::string>& args) {
    return Spawn(executable, args, false);
}

bool WaitProcess(ProcessId pid, int& exitCode, int timeoutMs) {
    if (pid <= 0)
        return false;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        pid_t result = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (result == pid) {
            if (WIFEXITED(status))
                exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                exitCode = 128 + WTERMSIG(status);
            else
                exitCode = -1;
            return true;
        }
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool RunForOutput(const std::string& program, const std::vector<std::string>& args, std::string& output,
                  int& exitCode) {
    output.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ProcessId pid = Spawn(program, args, true, fds[1]);
    close(fds[1]);
    if (pid == 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0) {
            // A dialog answers one path; more than that is not an answer.
            if (output.size() < (1u << 20))
                output.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    return WaitProcess(pid, exitCode, -1);
}

bool FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || program.empty() || program.find('/') != std::string::npos)
        return false;
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool ShellOpen(const std::string& target) {
    // xdg-open reads a leading dash as an option; a web address or file name never
    // starts with one, so such a target is refused rather than passed.
    if (target.empty() || target.front() == '-')
        return false;
    ProcessId pid = Spawn("xdg-open", {target}, true);
    if (pid == 0)
        return false;
    ReapInBackground(pid);
    return true;
}

WString ProgramFileName(WStringView windowsName) {
    constexpr WStringView suffix = u".exe";
    if (windowsName.size() > suffix.size() &&
        EqualsNoCaseAscii(windowsName.substr(windowsName.size() - suffix.size()), suffix))
        windowsName.remove_suffix(suffix.size());
    else
        return WString(windowsName);
    // Program files are named in lower case here: "Update.exe" becomes "update",
    // which also keeps it apart from the folder "Update\" beside it.
    WString name(windowsName);
    size_t start = name.find_last_of(u"\\/");
    for (size_t i = start == WString::npos ? 0 : start + 1; i < name.size(); ++i)
        name[i] = AsciiLower(name[i]);
    return name;
}

} // namespace platform
