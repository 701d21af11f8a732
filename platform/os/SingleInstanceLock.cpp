#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/Os.h"

namespace platform {
namespace {

std::string HexUnits(WStringView name) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size() * 4);
    for (char16_t unit : name) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    }
    return out;
}

void ReportUnusable(const std::string& path, int error) {
    DebugOutput("single-instance lock " + path + " cannot be used (" +
                std::generic_category().message(error) + "); running without it\n");
}

} // namespace

SingleInstanceLock::SingleInstanceLock(WStringView name) {
    // The runtime directory belongs to the user alone; /tmp is shared, so the user
    // id keeps one user's lock from standing in another's way.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        m_path = std::string(runtime) + "/tessel-" + HexUnits(name) + ".lock";
    } else {
        m_path = "/tmp/tessel-" + std::to_string(geteuid()) + "-" + HexUnits(name) + ".lock";
    }
}

SingleInstanceLock::SingleInstanceLock(WStringView name, const std::string& directory) {
    if (directory.empty())
        return;
    m_path = directory;
    if (m_path.back() != '/')
        m_path += '/';
    m_path += "tessel-" + HexUnits(name) + ".lock";
}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

bool SingleInstanceLock::Acquire() {
    if (m_fd >= 0)
        return true;
    if (m_path.empty())
        return true;
    // Never through a link someone else put there, and never inherited by the
    // programs we start (the updater, our own restart), which must be able to
    // take the lock once we let it go.
    int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ReportUnusable(m_path, errno);
        return true;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        ReportUnusable(m_path, EPERM);
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return true;
    }
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK)
        return false;
    ReportUnusable(m_path, error);
    return true;
}

void SingleInstanceLock::Release() {
    // Closing drops the lock. The file stays: removing it would let a process that
    // already opened it lock a file that no longer has a name while a new one is
    // created under it.
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
