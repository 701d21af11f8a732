#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "UserFiles.h"
#include "platform/Os.h"
#include "platform/Path.h"

namespace platform {
namespace {

// The system's limit for a path, its terminating zero included.
constexpr size_t kMaxPathBytes = PATH_MAX;

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Entries of the directory that equal the wanted name without regard to ASCII
// case; the exact spelling first when it exists.
std::vector<std::string> Candidates(const std::string& directory, const std::string& wanted) {
    std::vector<std::string> found;
    if (Exists(directory + wanted))
        found.push_back(wanted);
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(directory.c_str()), closedir);
    if (!d)
        return found;
    while (dirent* e = readdir(d.get())) {
        std::string_view name(e->d_name);
        if (name != wanted && EqualsNoCaseAscii(name, std::string_view(wanted)))
            found.emplace_back(name);
    }
    return found;
}

// Depth-first match of the components below `base` (which ends with '/'). Two
// folders that differ only in case are both tried, so the one that holds the
// rest of the name wins. The search keeps its own stack: a name of thousands of
// components must not take as many frames of the thread's stack.
bool Match(const std::string& base, const std::vector<std::string>& parts, std::string& out) {
    struct Level {
        std::string directory;
        std::vector<std::string> candidates;
        size_t next = 0;
    };
    auto open = [&parts](std::string directory, size_t index) {
        Level level{std::move(directory), {}, 0};
        const std::string& part = parts[index];
        if (part == "." || part == "..")
            level.candidates.push_back(part);
        else
            level.candidates = Candidates(level.directory, part);
        return level;
    };
    std::vector<Level> stack;
    stack.push_back(open(base, 0));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.candidates.size()) {
            stack.pop_back();
            continue;
        }
        const size_t index = stack.size() - 1;
        const std::string& candidate = level.candidates[level.next++];
        std::string next = level.directory + candidate;
        if (index + 1 == parts.size()) {
            // A last "." or ".." names a folder.
            out = candidate == "." || candidate == ".." ? next + "/" : next;
            return true;
        }
        stack.push_back(open(next + "/", index + 1));
    }
    return false;
}

// Greedy form for names that do not exist (yet): matched components keep their
// spelling on disk, the rest keep the given spelling.
std::string Spell(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    bool missing = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string matched = parts[i];
        if (!missing && matched != "." && matched != "..") {
            auto candidates = Candidates(path, matched);
            if (candidates.empty())
                missing = true;
            else
                matched = candidates.front();
        }
        path += matched;
        if (i + 1 < parts.size())
            path += '/';
    }
    return path;
}

} // namespace

bool IsAbsoluteName(std::string_view name) {
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    return name.size() >= 2 && name[1] == ':';
}

namespace {

// A name taken apart: the folder it starts from and its components.
struct SplitName {
    std::string base;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

SplitName Split(std::string_view name) {
    SplitName split;
    std::string_view rest = name;
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
        split.base = "/";
    } else if (rest.size() >= 2 && rest[1] == ':') {
        // The drive letter stands for the root of this file system (the form
        // GetAppPath answers); the rest is taken from there.
        split.base = "/";
        rest.remove_prefix(2);
    } else {
        split.base = ProgramDirectory();
    }
    std::string current;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                split.parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        split.parts.push_back(current);
    split.trailingSeparator = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    return split;
}

// The components below `base` matched on disk; empty when too long.
std::string ResolveParts(const std::string& base, const std::vector<std::string>& parts,
                         bool trailingSeparator) {
    if (parts.empty())
        return base;
    std::string path;
    if (!Match(base, parts, path))
        path = Spell(base, parts);
    if (path.size() >= kMaxPathBytes)
        return std::string();
    if (trailingSeparator && path.back() != '/')
        path += '/';
    return path;
}

// The components of a resolved path below the program directory, after "." and
// ".." are taken out; false for a path outside it (or the folder itself), which
// the user's folder never stands over.
bool BelowProgramDirectory(const std::string& path, std::vector<std::string>& parts) {
    const std::string program = std::filesystem::path(ProgramDirectory()).lexically_normal().string();
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (program.empty() || program.back() != '/' || normal.size() <= program.size() ||
        normal.compare(0, program.size(), program) != 0)
        return false;
    parts = Split(std::string_view(normal).substr(program.size())).parts;
    return !parts.empty();
}

// The path in the user's folder standing over a resolved path of the program
// directory; empty when there is none (a portable installation, a path outside
// the program directory, no user folder).
std::string OverlayPath(const std::string& path, bool make) {
    if (path.empty())
        return {};
    // A portable installation answers first, before any look at the path.
    std::string folder = UserFolder(false);
    std::vector<std::string> parts;
    if (folder.empty() || !BelowProgramDirectory(path, parts))
        return {};
    if (make && UserFolder(true).empty())
        return {};
    return ResolveParts(folder, parts, path.back() == '/');
}

// Copies a file of the program directory into the user's folder, so that a
// write that keeps its content starts from it. The copy is the user's own,
// writable whatever the original's permissions.
void CopyUp(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!ReadWholeFile(from, bytes))
        return;
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(to.c_str(), "wb"), &std::fclose);
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        LogWriteFailure(to, errno);
}

std::string NativePath(std::string_view name) {
    // No file of the system has a longer name; such a name is refused (the empty
    // path opens nothing) before any work is done for it.
    if (name.size() >= kMaxPathBytes)
        return std::string();
    SplitName split = Split(name);
    return ResolveParts(split.base, split.parts, split.trailingSeparator);
}

} // namespace

std::string ResolvePath(std::string_view name) {
    std::string path = NativePath(name);
    // The user's copy of a file is read before the installation's own.
    std::string user = OverlayPath(path, false);
    if (!user.empty() && Exists(user))
        return user;
    return path;
}

std::string ResolvePath(WStringView name) {
    return ResolvePath(WideToUtf8(name));
}

std::string ResolveInstalledPath(WStringView name) {
    return NativePath(WideToUtf8(name));
}

std::string ResolvePathForWrite(std::string_view name, WriteIntent intent) {
    std::string path = NativePath(name);
    std::string user = OverlayPath(path, true);
    if (user.empty())
        return path;
    // The folders on the way to the file, inside the user's folder.
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(user).parent_path();
    if (user.back() == '/')
        parent = parent.parent_path();
    std::filesystem::create_directories(parent, ignored);
    if (intent == WriteIntent::Update && !Exists(user) && Exists(path))
        CopyUp(path, user);
    return user;
}

std::string ResolvePathForWrite(WStringView name, WriteIntent intent) {
    return ResolvePathForWrite(WideToUtf8(name), intent);
}

WString ToWindowsPath(std::string_view path) {
    std::string windows = "Z:";
    if (path.empty() || path[0] != '/')
        windows += '\\';
    for (char c : path)
        windows += c == '/' ? '\\' : c;
    return Utf8ToWide(windows);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, got);
    return std::ferror(file.get()) == 0;
}

} // namespace platform
