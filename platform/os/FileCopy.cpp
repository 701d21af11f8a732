/*
 * Copies a regular file over a destination and deletes single files, answering false on failure. A
 * copy is built in a temporary file and renamed into place as the last step, so a failed copy
 * leaves the old destination as it was.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Os.h"

namespace platform {
namespace {

// write may take fewer bytes than asked, so the loop advances past what was taken; a signal simply
// repeats the call.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(n)))
            return false;
    }
}

} // namespace

bool CopyFileOver(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || to.back() == '/')
        return false;
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat st {};
    // Checking the open descriptor, not the path, ensures the type and mode belong to the file
    // being read.
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(source);
        return false;
    }

    // The temporary file sits in the destination's folder so that the rename
    // that puts it in place stays on one file system and is atomic.
    size_t slash = to.rfind('/');
    // "/a/b.txt" gives "/a/.b.txt.XXXXXX"; without a slash the temporary file lands in the current
    // directory.
    std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    // mkostemp replaces the X's in the string itself, so temporary then holds the real name.
    int target = mkostemp(temporary.data(), O_CLOEXEC);
    if (target < 0) {
        close(source);
        return false;
    }
    // mkostemp creates the file with mode 0600, hence the fchmod. fsync comes before the rename so
    // the new name does not reach the disk ahead of its contents.
    bool ok = CopyContents(source, target) && fchmod(target, st.st_mode & 0777) == 0 && fsync(target) == 0;
    close(source);
    // close can report a late write error, which must also stop the rename.
    if (close(target) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), to.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool DeleteFile(const std::string& path) {
    if (path.empty())
        return false;
    // lstat does not follow links, so a link to a folder is itself deleted.
    struct stat st {};
    // A folder is not a file; unlink would refuse it anyway, lstat says so first.
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(path.c_str()) == 0;
}

} // namespace platform
