#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/Export.h"

// One directory entry of a ".tqp" package: the name's StringToId, the size of
// the file and its offset (the bytes start at 48 + base + offset).
struct TQPEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The package format and a raw reader of it. A package is a 48-byte header
// ("PQT\0", an unused word, the entry count, the base), a directory of 12-byte
// entries and the file bytes; all integers are little-endian 32-bit.
//
// Packages come from outside, so the reader trusts nothing in them: only the
// directory entries the file holds are read (a directory cut short by the end
// of the file opens, its missing entries reading as zero entries: id 0, size 0,
// offset 0, never stored), and an entry's bytes are read only when they lie
// inside the file. The
// engine's loader builds on this class; the package builder uses it to list,
// extract and verify.
class TQ_API CTQPackageFile {
public:
    static constexpr uint32_t kMagic = 0x00545150u; // "PQT\0" read little-endian
    static constexpr uint64_t kHeaderSize = 48;
    static constexpr uint64_t kEntrySize = 12;

    CTQPackageFile();
    ~CTQPackageFile();
    CTQPackageFile(const CTQPackageFile&) = delete;
    CTQPackageFile& operator=(const CTQPackageFile&) = delete;

    // Opens a file by its path on this file system and reads header and
    // directory. False (with the reason in GetError) when the file cannot be
    // opened, is too short for the header or has the wrong magic.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetError() const { return m_error; }

    uint64_t GetFileSize() const { return m_fileSize; }
    uint32_t GetBase() const { return m_base; }
    const unsigned char* GetHeader() const { return m_header; }
    // The directory entries the file holds, in file order, duplicates included;
    // a last entry cut mid-way has zeros for its missing bytes.
    const std::vector<TQPEntry>& GetEntries() const { return m_entries; }
    // The entry count of the header, which may be more than the file holds.
    uint32_t GetCount() const { return m_count; }
    // Entries the header counts beyond the end of the file: each reads as a
    // zero entry.
    uint64_t MissingEntries() const { return m_count - m_entries.size(); }

    // File position where the entry's bytes start.
    uint64_t DataPosition(const TQPEntry& entry) const;
    // The entry's bytes lie wholly inside the file.
    bool Contains(const TQPEntry& entry) const;
    // Reads the entry's `size` bytes into `buffer`. False when they do not lie
    // inside the file or the read comes up short.
    bool Read(const TQPEntry& entry, void* buffer) const;

private:
    bool Fail(std::string reason);

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    uint32_t m_base = 0;
    uint32_t m_count = 0;
    unsigned char m_header[kHeaderSize] = {};
    std::vector<TQPEntry> m_entries;
    std::string m_error;
};
