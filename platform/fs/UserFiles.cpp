#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "UserFiles.h"
#include "platform/Os.h"

namespace platform {
namespace {

// The folder of per-user data: $XDG_DATA_HOME, or ~/.local/share when it is
// unset or relative (the XDG rule), the home taken from the password database
// when $HOME is unset.
std::string DataHome() {
    // A folder's name as given, without the separators at its end.
    auto folder = [](std::string name) {
        while (name.size() > 1 && name.back() == '/')
            name.pop_back();
        return name;
    };
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        std::string data = folder(xdg);
        return data == "/" ? data : data + "/";
    }
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr && home[0] == '/' ? folder(home) : "";
    if (base.empty())
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            base = folder(entry->pw_dir);
    if (base.empty())
        return {};
    return (base == "/" ? "" : base) + "/.local/share/";
}

// Makes the folder and its missing parents; the last made private to the user.
bool MakeFolders(const std::string& path, int& error) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), slash + 1 == path.size() ? 0700 : 0755) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(path.c_str(), W_OK) != 0) {
        error = errno != 0 ? errno : ENOTDIR;
        return false;
    }
    return true;
}

std::mutex g_lock;
std::set<std::string> g_made;   // user folders known to exist
std::set<std::string> g_failed; // user folders that could not be made (logged once)

// What was found out about an installation, for the program directory and
// data folder it was found for: whether the user can write the program
// directory, and where the user's folder would be. Every path resolution
// asks, and the answer holds for the life of the process.
struct Installation {
    std::string program;
    std::string dataHome;
    bool writable = false;
    std::string folder; // empty when portable or without a data folder
};
Installation g_installation;

Installation Current() {
    std::string program = ProgramDirectory();
    std::string dataHome = DataHome();
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_installation.program != program || g_installation.dataHome != dataHome) {
        g_installation.program = program;
        g_installation.dataHome = dataHome;
        g_installation.writable = access(program.c_str(), W_OK) == 0;
        g_installation.folder.clear();
        if (!g_installation.writable && !dataHome.empty())
            g_installation.folder = dataHome + "tessel/" + InstallationId(program) + "/";
    }
    return g_installation;
}

} // namespace

std::string InstallationId(const std::string& programDirectory) {
    std::string path = programDirectory;
    char real[PATH_MAX];
    if (realpath(programDirectory.c_str(), real) != nullptr)
        path = real;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // FNV-1a over the whole path: stable across runs and builds.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name)
        if (c == ' ' || c == '\\')
            c = '_';
    if (name.empty())
        name = "root";
    static const char digits[] = "0123456789abcdef";
    std::string id = name + "-";
    for (int shift = 60; shift >= 0; shift -= 4)
        id += digits[(hash >> shift) & 15];
    return id;
}

bool ProgramDirectoryWritable() {
    return Current().writable;
}

std::string UserFolder(bool make) {
    Installation installation = Current();
    if (installation.writable)
        return {};
    std::lock_guard<std::mutex> lock(g_lock);
    if (installation.folder.empty()) {
        if (make && g_failed.insert(std::string()).second)
            DebugOutput("tessel: no per-user folder: neither XDG_DATA_HOME nor a home folder is known\n");
        return {};
    }
    const std::string& folder = installation.folder;
    if (!make || g_made.count(folder) != 0)
        return folder;
    if (g_failed.count(folder) != 0)
        return {};
    int error = 0;
    if (!MakeFolders(folder, error)) {
        g_failed.insert(folder);
        DebugOutput("tessel: cannot make the per-user folder " + folder + ": " + std::strerror(error) + "\n");
        return {};
    }
    g_made.insert(folder);
    return folder;
}

std::string UserDirectory() {
    return UserFolder(true);
}

std::string WritableDirectory() {
    if (ProgramDirectoryWritable())
        return ProgramDirectory();
    return UserDirectory();
}

void LogWriteFailure(const std::string& path, int error) {
    DebugOutput("tessel: cannot write " + (path.empty() ? std::string("(no path)") : path) + ": " +
                std::strerror(error != 0 ? error : EIO) + "\n");
}

} // namespace platform
