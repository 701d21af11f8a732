#pragma once
// A private program directory for a fuzz target's files, made once per process.

#include <stdlib.h>

#include <cstdio>
#include <string>

inline const std::string& FuzzTempDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz-dir-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        return std::string(pattern) + "/";
    }();
    return dir;
}

inline bool FuzzWriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
