/*
 * Serves files by name from the opened packages, with the loose Hall folder taking precedence over
 * them. A load turns the name into ANSI bytes, hashes them to an id, and tries the folder and then
 * the packages in the order they were opened. The data pointers handed out belong to this list or
 * to a package loader, so they end when the file is freed or its package is removed.
 */
#include "tessel/resources/TQPackageList.h"

#include <string>

#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQHallFolder.h"
#include "tessel/resources/TQPFileLoader.h"

namespace {

// The ANSI bytes a wide name hashes as. A non-empty name that has no form in
// the code page finds nothing, rather than passing for the empty name.
bool AnsiName(const char16_t* name, std::string& out) {
    platform::WStringView wide(name);
    out = platform::WideToAnsi(wide);
    return !out.empty() || wide.empty();
}

} // namespace

CTQPackageList::CTQPackageList() = default;

CTQPackageList::~CTQPackageList() = default;

CTQPFileLoader* CTQPackageList::FindByName(const char16_t* name) const {
    if (name == nullptr)
        return nullptr;
    platform::WStringView wanted(name);
    for (const auto& loader : m_loaders)
        if (wanted == loader->GetName())
            return loader.get();
    return nullptr;
}

// The loader joins the list only after it has opened, so a failure changes nothing. Opening a path
// twice adds a second loader.
bool CTQPackageList::PacketOpen(const char16_t* path) {
    auto loader = std::make_unique<CTQPFileLoader>();
    if (!loader->Open(path))
        return false;
    m_loaders.push_back(std::move(loader));
    return true;
}

// Drops the first loader of that name; its destructor frees every buffer it had cached.
bool CTQPackageList::PacketRemove(const char16_t* name) {
    CTQPFileLoader* found = FindByName(name);
    if (found == nullptr)
        return false;
    for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it) {
        if (it->get() == found) {
            m_loaders.erase(it);
            break;
        }
    }
    return true;
}

bool CTQPackageList::PackeAllRemove() {
    m_loaders.clear();
    m_folderFiles.clear();
    return true;
}

bool CTQPackageList::LoadFolderFile(const std::string& ansiName, void** data, unsigned* size) {
    uint32_t id = CStrConvert::StringToId(ansiName.c_str());
    auto cached = m_folderFiles.find(id);
    if (cached == m_folderFiles.end()) {
        std::string path = CTQHallFolder::Find(ansiName);
        std::string bytes;
        // The size is reported through an unsigned, hence the 32-bit limit.
        if (path.empty() || !platform::ReadWholeFile(path, bytes) || bytes.size() > 0xFFFFFFFFu)
            return false;
        cached = m_folderFiles.emplace(id, std::move(bytes)).first;
    }
    *data = cached->second.data();
    if (size != nullptr)
        *size = static_cast<unsigned>(cached->second.size());
    return true;
}

bool CTQPackageList::PacketLoadFile(const char16_t* name, void** data, unsigned* size) {
    std::string ansi;
    if (name == nullptr || data == nullptr || !AnsiName(name, ansi))
        return false;
    if (CTQHallFolder::IsSet() && LoadFolderFile(ansi, data, size))
        return true;
    uint32_t id = CStrConvert::StringToId(ansi.c_str());
    // A package that has the id but cannot load it does not end the search; the next one is tried.
    for (const auto& loader : m_loaders)
        if (loader->HasFile(id) && loader->LoadFile(ansi.c_str(), data, size))
            return true;
    return false;
}

bool CTQPackageList::PacketFreeFile(const char16_t* name) {
    std::string ansi;
    if (name == nullptr || !AnsiName(name, ansi))
        return false;
    uint32_t id = CStrConvert::StringToId(ansi.c_str());
    // The folder copy goes first. A package's copy under the same id stays cached until another
    // call.
    if (m_folderFiles.erase(id) > 0)
        return true;
    // True here means that a package lists the file, even if it was not loaded.
    for (const auto& loader : m_loaders) {
        if (loader->HasFile(id)) {
            loader->FreeFile(ansi.c_str());
            return true;
        }
    }
    return false;
}

bool CTQPackageList::PacketFreeAllFile(const char16_t* packageName) {
    CTQPFileLoader* found = FindByName(packageName);
    if (found == nullptr)
        return false;
    found->FreeAllFile();
    return true;
}
