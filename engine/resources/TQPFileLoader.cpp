#include "tessel/resources/TQPFileLoader.h"

#include <new>

#include "platform/Path.h"
#include "tessel/foundation/StrConvert.h"

CTQPFileLoader::CTQPFileLoader() = default;

CTQPFileLoader::~CTQPFileLoader() {
    FreeAllFile();
}

bool CTQPFileLoader::Open(const char16_t* path) {
    FreeAllFile();
    m_directory.clear();
    m_name.clear();
    if (path == nullptr || *path == 0)
        return false;
    if (!m_file.Open(platform::ResolvePath(platform::WStringView(path))))
        return false;
    // When two entries carry the same id, the first one read wins.
    m_directory.reserve(m_file.GetEntries().size());
    for (const TQPEntry& entry : m_file.GetEntries())
        m_directory.emplace(entry.id, entry);
    // The entries past the end of the file read as zeros; they are all alike,
    // so one stands for them, after every entry the file holds.
    if (m_file.MissingEntries() > 0)
        m_directory.emplace(0u, TQPEntry{});
    m_name = path;
    return true;
}

bool CTQPFileLoader::HasFile(uint32_t id) const {
    return m_directory.count(id) != 0;
}

bool CTQPFileLoader::LoadFile(const char* name, void** data, unsigned* size) {
    uint32_t id = CStrConvert::StringToId(name);
    if (data == nullptr)
        return false;
    auto entry = m_directory.find(id);
    if (entry == m_directory.end())
        return false;

    auto cached = m_cache.find(id);
    if (cached != m_cache.end()) {
        *data = cached->second.data;
        if (size != nullptr)
            *size = cached->second.size;
        return true;
    }

    // The entry was checked against the file, so the allocation is never larger
    // than the package itself. A zero-size file still gets its own buffer.
    const TQPEntry& e = entry->second;
    if (!m_file.Contains(e))
        return false;
    auto* buffer = new (std::nothrow) unsigned char[e.size > 0 ? e.size : 1];
    if (buffer == nullptr)
        return false;
    if (!m_file.Read(e, buffer)) {
        delete[] buffer;
        return false;
    }
    m_cache.emplace(id, Cached{buffer, e.size});
    *data = buffer;
    if (size != nullptr)
        *size = e.size;
    return true;
}

void CTQPFileLoader::FreeFile(const char* name) {
    auto cached = m_cache.find(CStrConvert::StringToId(name));
    if (cached == m_cache.end())
        return;
    delete[] cached->second.data;
    m_cache.erase(cached);
}

void CTQPFileLoader::FreeAllFile() {
    for (auto& [id, cached] : m_cache)
        delete[] cached.data;
    m_cache.clear();
}
