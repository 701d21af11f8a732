/*
 * Walks a folder and works out the name each file gets inside a package. CollectPackageFiles
 * builds that name from the prefix and the path below the root, then passes it through
 * NameToCodePage to get the bytes that will be hashed. Sorting at the end makes the result
 * independent of the order in which the file system lists its entries. On failure the list may be
 * partly filled and must not be used.
 */
#include "PackageNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"

namespace fs = std::filesystem;

// The conversion goes through wide text, and an empty result from either step counts as failure.
// Empty input is therefore answered first, as a success.
bool NameToCodePage(const std::string& utf8, unsigned codePage, std::string& out) {
    out.clear();
    if (utf8.empty())
        return true;
    platform::WString wide = platform::Utf8ToWide(utf8);
    if (wide.empty())
        return false;
    out = platform::WideToAnsi(wide, codePage);
    return !out.empty();
}

bool CollectPackageFiles(const std::string& root, const PackageNameOptions& options, const std::string& skip,
                         std::vector<PackageSourceFile>& files, std::string& error) {
    files.clear();
    std::error_code ec;
    fs::path rootPath(root);
    if (!fs::is_directory(rootPath, ec)) {
        error = root + " is not a folder";
        return false;
    }
    // Canonical paths make two spellings of one file compare equal; the weak form also accepts a
    // package that does not exist yet.
    fs::path skipPath = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
    fs::recursive_directory_iterator it(rootPath, ec), end;
    if (ec) {
        error = "cannot read " + root + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot read " + root + ": " + ec.message();
            return false;
        }
        if (!it->is_regular_file(ec))
            continue;
        if (!skipPath.empty() && fs::weakly_canonical(it->path(), ec) == skipPath)
            continue;
        // With prefix "Hall\", root "ui" and file "ui/a/b.txt", this gives "a/b.txt", then
        // "a\b.txt", and the name "Hall\a\b.txt". The prefix itself is never altered.
        std::string relative = it->path().lexically_relative(rootPath).generic_string();
        if (!options.slash)
            std::replace(relative.begin(), relative.end(), '/', '\\');
        PackageSourceFile file;
        file.diskPath = it->path().string();
        file.name = options.prefix + relative;
        if (!NameToCodePage(file.name, options.codePage, file.ansiName)) {
            error =
                "the name \"" + file.name + "\" has no form in code page " + std::to_string(options.codePage);
            return false;
        }
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const PackageSourceFile& a, const PackageSourceFile& b) { return a.name < b.name; });
    return true;
}
