/*
 * Wraps a few Linux services: the program's own path and folder, a millisecond clock, sleeping,
 * heap trimming, stderr output and local time. ProgramDirectory prefers the folder stored by
 * SetProgramDirectory and otherwise derives one from ExecutablePath; both functions reach the
 * stored folder under g_dirLock.
 */
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/Os.h"

namespace platform {
namespace {

std::mutex g_dirLock;
std::string g_programDirOverride;

} // namespace

std::string ExecutablePath() {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminator, so its return value is what sets the length.
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string ProgramDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_dirLock);
        if (!g_programDirOverride.empty())
            return g_programDirOverride;
    }
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    // The slash is kept so callers can append a file name: "/opt/app/tool" gives "/opt/app/".
    return path.substr(0, slash + 1);
}

void SetProgramDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(g_dirLock);
    g_programDirOverride = directory;
    // An empty directory stays empty, which switches ProgramDirectory back to the executable's
    // folder.
    if (!g_programDirOverride.empty() && g_programDirOverride.back() != '/')
        g_programDirOverride += '/';
}

uint32_t TickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast wraps after about 49.7 days; measure intervals by unsigned subtraction.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMs(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    // Also the free pages inside the heap, not only its top.
    malloc_trim(0);
#endif
}

void DebugOutput(std::string_view utf8) {
    // One write per call keeps lines from different threads whole.
    size_t done = 0;
    // write may take part of the text, so the loop resumes at the first unsent byte.
    while (done < utf8.size()) {
        ssize_t n = write(STDERR_FILENO, utf8.data() + done, utf8.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void DebugOutput(WStringView text) {
    DebugOutput(WideToUtf8(text));
}

LocalTime LocalTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return LocalTime{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace platform
