#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Os.h"
#include "platform/Process.h"
#include "support/TempDir.h"

namespace ostest {

// Runs the helper program to its end; its exit code, or -1 when it could not be
// started or did not end within 20 seconds.
inline int RunHelper(const std::vector<std::string>& args) {
    platform::ProcessId pid = platform::SpawnProcess(OS_TEST_HELPER, args);
    int code = -1;
    if (pid == 0 || !platform::WaitProcess(pid, code, 20000))
        return -1;
    return code;
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Waits (generously) for a record of the helper to appear.
inline bool WaitForFile(const std::string& path, unsigned timeoutMs = 20000) {
    uint32_t start = platform::TickCount();
    while (!Exists(path)) {
        if (platform::TickCount() - start > timeoutMs)
            return false;
        platform::SleepMs(5);
    }
    return true;
}

// The arguments in a record of the helper: each is followed by a zero byte.
inline std::vector<std::string> ReadRecord(const std::string& path) {
    std::string bytes = testsupport::TempDir::Read(path);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            args.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start != bytes.size())
        args.push_back("<unterminated:" + bytes.substr(start) + ">");
    return args;
}

// Sets (or, with nullopt, removes) an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace ostest
