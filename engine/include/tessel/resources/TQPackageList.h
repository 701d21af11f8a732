#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessel/Export.h"

class CTQPFileLoader;

// The engine's open packages, in the order they were opened. Look-ups go front
// to back, so the package opened first wins. Wide names are turned into the ANSI
// code page before hashing; package names (the paths given to PacketOpen) are
// compared exactly, letter case included. With a hall folder set
// (CTQHallFolder) the folder stands in front of every package: its files are
// read once, like a package's, and kept until freed.
class TQ_API CTQPackageList {
public:
    CTQPackageList();
    ~CTQPackageList();
    CTQPackageList(const CTQPackageList&) = delete;
    CTQPackageList& operator=(const CTQPackageList&) = delete;

    bool PacketOpen(const char16_t* path);
    bool PacketRemove(const char16_t* name);
    bool PackeAllRemove();
    bool PacketLoadFile(const char16_t* name, void** data, unsigned* size);
    bool PacketFreeFile(const char16_t* name);
    bool PacketFreeAllFile(const char16_t* packageName);

    size_t GetCount() const { return m_loaders.size(); }

private:
    CTQPFileLoader* FindByName(const char16_t* name) const;
    bool LoadFolderFile(const std::string& ansiName, void** data, unsigned* size);

    std::vector<std::unique_ptr<CTQPFileLoader>> m_loaders;
    // Files read from the hall folder, by the name's hash (as in a package).
    std::map<uint32_t, std::string> m_folderFiles;
};
