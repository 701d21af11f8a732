#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tessel/Export.h"
#include "tessel/resources/TQPackageFile.h"

// One open ".tqp" package. Files are found by the StringToId of their name, so
// a name must be written as it was when the package was built, up to the case of
// ASCII letters. Every file read is cached: loading the same name again answers
// the same buffer until it is freed. The file stays open for the loader's life.
class TQ_API CTQPFileLoader {
public:
    CTQPFileLoader();
    virtual ~CTQPFileLoader();
    CTQPFileLoader(const CTQPFileLoader&) = delete;
    CTQPFileLoader& operator=(const CTQPFileLoader&) = delete;

    // Opens the package at `path` (a file name of the system, resolved by the
    // platform's path rule) and records the path, unchanged, as the loader's name.
    bool Open(const char16_t* path);
    bool HasFile(uint32_t id) const;
    // The bytes of the file `name` (ANSI text). The loader owns the buffer; the
    // size output is optional. False when `data` is null, the name is absent or
    // the file's bytes cannot be read from inside the package.
    bool LoadFile(const char* name, void** data, unsigned* size);
    void FreeFile(const char* name);
    void FreeAllFile();
    const char16_t* GetName() const { return m_name.c_str(); }

private:
    struct Cached {
        unsigned char* data = nullptr;
        unsigned size = 0;
    };

    CTQPackageFile m_file;
    std::u16string m_name;
    std::unordered_map<uint32_t, TQPEntry> m_directory;
    std::unordered_map<uint32_t, Cached> m_cache;
};
