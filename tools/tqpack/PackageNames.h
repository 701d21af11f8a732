#pragma once

#include <string>
#include <vector>

// How the files under a folder are named inside a package.
struct PackageNameOptions {
    bool slash = false;      // separate folders with '/' instead of the usual '\'
    unsigned codePage = 936; // the ANSI code page the names are hashed in
    std::string prefix;      // put before every name, e.g. "Hall\Script\"
};

// A file found under a root folder.
struct PackageSourceFile {
    std::string diskPath; // where the bytes are
    std::string name;     // the stored name as UTF-8 text, for people
    std::string ansiName; // the stored name in the code page: the bytes that are hashed
};

// UTF-8 text in the given code page; false when it has no form there.
bool NameToCodePage(const std::string& utf8, unsigned codePage, std::string& out);

// Every regular file below `root` (folders are followed, links to folders are
// not), sorted by name. `skip` is a file to leave out (the package being
// written). False with the reason when the folder cannot be read or a name has
// no form in the code page.
bool CollectPackageFiles(const std::string& root, const PackageNameOptions& options, const std::string& skip,
                         std::vector<PackageSourceFile>& files, std::string& error);
