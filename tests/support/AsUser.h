#pragma once

// Runs a piece of a test as an ordinary user, the way a user meets an
// installation they cannot write. Tests run as root in CI, where every folder
// is writable: there the piece runs in a child process that has dropped to the
// unprivileged user "nobody". Run by an ordinary user it runs in a child all
// the same, so that what it changes in the process stays there.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

constexpr uid_t kUnprivilegedId = 65534;

// Lets the user the child runs as into a folder and its contents (the owner
// becomes that user when the tests run as root).
inline void GiveToUser(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
    if (geteuid() != 0)
        return;
    if (chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
        return;
    for (const auto& entry : fs::recursive_directory_iterator(path, ec))
        if (chown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
            return;
}

// Takes the write permission from a folder and everything in it, for its
// owner and everybody (with `readOnly` false gives the owner's back, so that
// the folder can be removed). Other permissions stay.
inline void MakeReadOnly(const std::string& path, bool readOnly = true) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto apply = [&](const fs::path& p) {
        if (readOnly)
            fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove | fs::perm_options::nofollow, ec);
        else
            fs::permissions(p, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow,
                            ec);
    };
    apply(path);
    for (const auto& entry : fs::recursive_directory_iterator(path, ec))
        apply(entry.path());
}

// Runs `body` in a child process as an ordinary user. The body answers an
// empty text when all is well, otherwise what went wrong; so does RunAsUser
// (also when the child could not drop its privileges or died).
inline std::string RunAsUser(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        close(pipeEnds[0]);
        std::string failure;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                               setuid(kUnprivilegedId) != 0))
            failure = "cannot drop to the unprivileged user";
        else
            failure = body();
        ssize_t ignored = write(pipeEnds[1], failure.data(), failure.size());
        (void)ignored;
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string failure;
    char chunk[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        failure.append(chunk, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure += " (the child process died)";
    return failure;
}

} // namespace testsupport
