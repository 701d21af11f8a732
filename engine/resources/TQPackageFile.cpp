#include "tessel/resources/TQPackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Little-endian 32-bit value at `at` of a buffer of `size` bytes; 0 when the
// value would reach past the end.
uint32_t LoadU32(const unsigned char* bytes, size_t size, size_t at) {
    if (at > size || size - at < 4)
        return 0;
    const unsigned char* p = bytes + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly `size` bytes at `position`; short reads (the file shrank, an
// I/O error) fail.
bool ReadAt(int fd, void* buffer, uint64_t size, uint64_t position) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, out, size, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<uint64_t>(got);
        position += static_cast<uint64_t>(got);
    }
    return true;
}

} // namespace

CTQPackageFile::CTQPackageFile() = default;

CTQPackageFile::~CTQPackageFile() {
    Close();
}

void CTQPackageFile::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    m_base = 0;
    m_count = 0;
    std::memset(m_header, 0, sizeof m_header);
    m_entries.clear();
}

bool CTQPackageFile::Fail(std::string reason) {
    Close();
    m_error = std::move(reason);
    return false;
}

bool CTQPackageFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Fail("cannot open the file: " + std::string(std::strerror(errno)));
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail("not a regular file");
    m_fileSize = static_cast<uint64_t>(st.st_size);

    if (m_fileSize < kHeaderSize || !ReadAt(m_fd, m_header, kHeaderSize, 0))
        return Fail("the file is too short for a package header");
    if (LoadU32(m_header, kHeaderSize, 0) != kMagic)
        return Fail("not a package (wrong magic)");
    uint32_t count = LoadU32(m_header, kHeaderSize, 8);
    m_base = LoadU32(m_header, kHeaderSize, 12);

    // A directory cut short by the end of the file is no error: packages made
    // for the system open with the missing entries reading as zeros. Only the
    // entries the file holds are read and kept, so the count alone allocates
    // nothing; a last entry cut mid-way keeps the bytes it has, zeros after.
    m_count = count;
    uint64_t directorySize = std::min<uint64_t>(uint64_t(count) * kEntrySize, m_fileSize - kHeaderSize);
    std::vector<unsigned char> directory(directorySize);
    if (directorySize > 0 && !ReadAt(m_fd, directory.data(), directorySize, kHeaderSize))
        return Fail("cannot read the directory");
    m_entries.resize(static_cast<size_t>((directorySize + kEntrySize - 1) / kEntrySize));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        unsigned char entry[kEntrySize] = {};
        size_t at = i * kEntrySize;
        std::memcpy(entry, directory.data() + at, std::min<size_t>(kEntrySize, directory.size() - at));
        m_entries[i].id = LoadU32(entry, kEntrySize, 0);
        m_entries[i].size = LoadU32(entry, kEntrySize, 4);
        m_entries[i].offset = LoadU32(entry, kEntrySize, 8);
    }
    return true;
}

uint64_t CTQPackageFile::DataPosition(const TQPEntry& entry) const {
    return kHeaderSize + uint64_t(m_base) + uint64_t(entry.offset);
}

bool CTQPackageFile::Contains(const TQPEntry& entry) const {
    uint64_t start = DataPosition(entry);
    return start <= m_fileSize && uint64_t(entry.size) <= m_fileSize - start;
}

bool CTQPackageFile::Read(const TQPEntry& entry, void* buffer) const {
    if (m_fd < 0 || !Contains(entry) || (buffer == nullptr && entry.size > 0))
        return false;
    return ReadAt(m_fd, buffer, entry.size, DataPosition(entry));
}
