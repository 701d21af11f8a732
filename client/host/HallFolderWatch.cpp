#include "host/HallFolderWatch.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Path.h"

namespace {

// FNV-1a over the bytes given.
void Mix(uint64_t& hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
}

// Files up to this size are compared by their bytes as well: the clock that
// stamps modification times is coarse, and a script edited twice within one of
// its steps may keep its size and its time.
constexpr uintmax_t kReadBelow = 256 * 1024;

} // namespace

CHallFolderWatch::CHallFolderWatch(std::string root) : m_root(std::move(root)) {
    m_reported = m_seen = Signature();
}

uint64_t CHallFolderWatch::Signature() const {
    namespace fs = std::filesystem;
    struct Entry {
        std::string path;
        uintmax_t size;
        int64_t time;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(m_root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        uintmax_t size = it->file_size(fileError);
        auto time = it->last_write_time(fileError).time_since_epoch().count();
        entries.push_back({it->path().string(), size, static_cast<int64_t>(time)});
    }
    // The directory's order is not stable across looks.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    uint64_t hash = 14695981039346656037ull;
    std::string bytes;
    for (const Entry& e : entries) {
        Mix(hash, e.path.data(), e.path.size() + 1);
        Mix(hash, &e.size, sizeof e.size);
        Mix(hash, &e.time, sizeof e.time);
        if (e.size < kReadBelow && platform::ReadWholeFile(e.path, bytes))
            Mix(hash, bytes.data(), bytes.size());
    }
    return hash;
}

bool CHallFolderWatch::Changed() {
    uint64_t now = Signature();
    bool settled = now == m_seen && now != m_reported;
    m_seen = now;
    if (settled)
        m_reported = now;
    return settled;
}
