/*
 * Looks up names that start with a "Hall" component as loose files below one process-wide root
 * folder. SetRoot stores that folder as an absolute path, and Find turns an ANSI name into the
 * path of an existing file below it, or an empty string. ResolveFile and ChunkName ask Find first
 * and fall back to normal path resolution or the unchanged name, so the folder acts as an overlay.
 */
#include "tessel/resources/TQHallFolder.h"

#include <filesystem>
#include <vector>

#include "platform/Path.h"
#include "platform/Text.h"

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

// The components of a name after its leading "Hall": empty when the name is
// not under "Hall\" or climbs out of it.
std::vector<std::string> PartsBelowHall(std::string_view name) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before the next part
            // is collected.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    if (parts.size() < 2 ||
        !platform::EqualsNoCaseAscii(std::string_view(parts[0]), std::string_view("hall")))
        return {};
    for (const std::string& part : parts)
        if (part == "..")
            return {};
    parts.erase(parts.begin());
    return parts;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           platform::EqualsNoCaseAscii(std::string_view(text).substr(text.size() - end.size()), end);
}

} // namespace

void CTQHallFolder::SetRoot(const std::string& utf8Path) {
    if (utf8Path.empty()) {
        Root().clear();
        return;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(utf8Path, ec);
    std::string root = ec ? utf8Path : absolute.lexically_normal().string();
    // Normalising keeps a trailing slash, and Find adds its own. The size test leaves a root of
    // "/" whole.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    Root() = root;
}

const std::string& CTQHallFolder::GetRoot() {
    return Root();
}

std::string CTQHallFolder::Find(std::string_view ansiName) {
    if (!IsSet() || ansiName.empty())
        return std::string();
    std::vector<std::string> parts = PartsBelowHall(ansiName);
    if (parts.empty())
        return std::string();
    std::string rest;
    for (const std::string& part : parts)
        rest += (rest.empty() ? "" : "/") + part;
    rest = platform::WideToUtf8(platform::AnsiToWide(rest));
    std::vector<std::string> candidates;
    // Source is preferred over compiled: "ui/a.luac" looks for "ui/a.lua" first, then for
    // "ui/a.luac".
    if (EndsWithNoCase(rest, ".luac"))
        candidates.push_back(rest.substr(0, rest.size() - 1));
    candidates.push_back(rest);
    for (const std::string& candidate : candidates) {
        std::string path = platform::ResolvePath(std::string_view(GetRoot() + "/" + candidate));
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return std::string();
}

std::string CTQHallFolder::ResolveFile(std::u16string_view name) {
    if (IsSet()) {
        std::string found = Find(platform::WideToAnsi(name));
        if (!found.empty())
            return found;
    }
    return platform::ResolvePath(platform::WStringView(name));
}

std::string CTQHallFolder::ChunkName(const char* chunkName) {
    if (chunkName == nullptr)
        return std::string();
    // Lua reads a leading '@' as a file name and '=' as literal text, so such names are already in
    // final form.
    if (!IsSet() || *chunkName == '@' || *chunkName == '=')
        return chunkName;
    std::string found = Find(chunkName);
    return found.empty() ? std::string(chunkName) : "@" + found;
}
