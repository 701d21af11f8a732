/*
 * Collects named items and writes them out as one package file. Add gives each item its id and
 * refuses a clash, while the bytes of files on disk stay where they are until Write. WriteTo then
 * produces header, directory and data in a single forward pass, so the sizes recorded when items
 * were added must still hold when CopyFile reads them. Write wraps this in a temporary file that
 * takes the final name only after everything has succeeded.
 */
#include "PackageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQPackageFile.h"

namespace {

// Least significant byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02
// 01.
void StoreU32(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
    at[2] = static_cast<unsigned char>(value >> 16);
    at[3] = static_cast<unsigned char>(value >> 24);
}

// A single write may take only part of the data or be interrupted by a signal, so this repeats
// until nothing is left. After a failed write errno is still set, and the callers build their
// message from it.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Copies exactly `size` bytes of a file; a file that changed size since it was
// added fails.
bool CopyFile(int out, const std::string& path, uint64_t size, std::string& error) {
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char block[65536];
    uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        // Never asks for more than is left, so a file that grew cannot spill into the next item's
        // place: 100000 bytes are read as at most 65536, then the remaining 34464.
        ssize_t got = read(in, block, left < sizeof block ? left : sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = path + " became shorter while it was packed";
            ok = false;
        } else if (!WriteAll(out, block, static_cast<size_t>(got))) {
            error = std::string("cannot write the package: ") + std::strerror(errno);
            ok = false;
        } else {
            left -= static_cast<uint64_t>(got);
        }
    }
    // One more byte is requested after the expected end; anything but end of file means the
    // recorded size is no longer right.
    if (ok && read(in, block, 1) != 0) {
        error = path + " changed while it was packed";
        ok = false;
    }
    close(in);
    return ok;
}

} // namespace

// Both public add methods end here. m_ids leads from an id to an index in m_items; the indexes
// stay valid because items are only ever appended.
bool CTQPackageWriter::Add(Item item, std::string& error) {
    item.id = CStrConvert::StringToId(item.name.c_str());
    auto taken = m_ids.find(item.id);
    if (taken != m_ids.end()) {
        const std::string& other = m_items[taken->second].name;
        // The hint about letter case appears only for names of equal length, since a change of
        // case alone keeps the length of ASCII names.
        error = "\"" + item.name + "\" has the same id as \"" + other + "\"" +
                (other.size() == item.name.size() ? " (names differ only in letter case?)" : "");
        return false;
    }
    // Uses the size before the append as the index, so this line has to stay ahead of push_back,
    // which also empties item.
    m_ids.emplace(item.id, m_items.size());
    m_items.push_back(std::move(item));
    return true;
}

// Records the size now but reads no bytes. An empty path fails in stat, so a file item always has
// a path and WriteTo can tell it from in-memory data.
bool CTQPackageWriter::AddFile(const std::string& name, const std::string& diskPath, std::string& error) {
    struct stat st {};
    if (stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + diskPath;
        return false;
    }
    Item item;
    item.name = name;
    item.diskPath = diskPath;
    item.size = static_cast<uint64_t>(st.st_size);
    return Add(std::move(item), error);
}

bool CTQPackageWriter::AddData(const std::string& name, std::string bytes, std::string& error) {
    Item item;
    item.name = name;
    // The size must be taken before the bytes are moved away.
    item.size = bytes.size();
    item.data = std::move(bytes);
    return Add(std::move(item), error);
}

bool CTQPackageWriter::WriteTo(int fd, std::string& error) const {
    // The data area starts right after the directory: base is the directory's
    // size, offsets count from there. Every field is 32-bit.
    uint64_t count = m_items.size();
    uint64_t base = count * CTQPackageFile::kEntrySize;
    uint64_t total = CTQPackageFile::kHeaderSize + base;
    for (const Item& item : m_items)
        total += item.size;
    // Summed in 64 bits and checked before anything is narrowed or allocated. Count, base, sizes
    // and offsets are all no larger than the total, so the 32-bit casts below cannot cut them.
    if (total > 0xFFFFFFFFu) {
        error = "the package would be larger than 4 GiB, which the format cannot address";
        return false;
    }
    // Zero-filled, so header bytes that no line below sets are written as 0.
    std::vector<unsigned char> head(CTQPackageFile::kHeaderSize + base, 0);
    uint64_t offset = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        unsigned char* entry = head.data() + CTQPackageFile::kHeaderSize + i * CTQPackageFile::kEntrySize;
        StoreU32(entry, m_items[i].id);
        StoreU32(entry + 4, static_cast<uint32_t>(m_items[i].size));
        // Items of 10, 20 and 5 bytes get the offsets 0, 10 and 30. The data loop below must keep
        // the same order, as it writes without seeking.
        StoreU32(entry + 8, static_cast<uint32_t>(offset));
        offset += m_items[i].size;
    }
    StoreU32(head.data(), CTQPackageFile::kMagic);
    StoreU32(head.data() + 8, static_cast<uint32_t>(count));
    StoreU32(head.data() + 12, static_cast<uint32_t>(base));
    if (!WriteAll(fd, head.data(), head.size())) {
        error = std::string("cannot write the package: ") + std::strerror(errno);
        return false;
    }
    for (const Item& item : m_items) {
        if (item.diskPath.empty()) {
            if (!WriteAll(fd, item.data.data(), item.data.size())) {
                error = std::string("cannot write the package: ") + std::strerror(errno);
                return false;
            }
        } else if (!CopyFile(fd, item.diskPath, item.size, error)) {
            return false;
        }
    }
    return true;
}

bool CTQPackageWriter::Write(const std::string& path, std::string& error) const {
    // The temporary file sits in the same folder because rename can replace a file in one step
    // only within one file system.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteTo(fd, error);
    // The data is forced to disk before the rename, so the final name is not given to bytes that
    // are still waiting to be written.
    if (ok && fsync(fd) != 0) {
        error = std::string("cannot write the package: ") + std::strerror(errno);
        ok = false;
    }
    // close can report a late write error, so its result counts too; an earlier error text is
    // kept.
    if (close(fd) != 0 && ok) {
        error = std::string("cannot write the package: ") + std::strerror(errno);
        ok = false;
    }
    // mkstemp makes the file private; a package is an ordinary file.
    if (ok) {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // the package mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        chmod(temp.c_str(), 0666 & ~mask);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
