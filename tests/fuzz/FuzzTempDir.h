#pragma once
// A private program directory for a fuzz target's files, made once per process
// and removed at its end. In memory where the system has a folder for it: a
// target that writes a file for every input would otherwise spend most of its
// time in the disk's journal.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& FuzzTempDir() {
    struct Dir {
        std::string path;
        Dir() {
            for (const char* parent : {"/dev/shm", "/tmp"}) {
                std::string pattern = std::string(parent) + "/fuzz-dir-XXXXXX";
                if (mkdtemp(pattern.data()) != nullptr) {
                    path = pattern + "/";
                    return;
                }
            }
            std::abort();
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

inline bool FuzzWriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
