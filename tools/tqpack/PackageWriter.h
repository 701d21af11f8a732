#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Builds ".tqp" packages: the header, a directory of (id, size, offset) and the
// file bytes, in the order the files were added. Names are stored only as their
// StringToId, so each name must be given exactly as the content will ask for it
// (ANSI code page bytes, its separators, any letter case). Two names with the
// same id would make the second file unreachable, so the writer refuses them.
class CTQPackageWriter {
public:
    // A file whose bytes are read from `diskPath` when the package is written.
    bool AddFile(const std::string& name, const std::string& diskPath, std::string& error);
    // A file given by its bytes.
    bool AddData(const std::string& name, std::string bytes, std::string& error);
    size_t GetCount() const { return m_items.size(); }

    // Writes the package to `path` (through a temporary file beside it, so a
    // failed write leaves no half package behind).
    bool Write(const std::string& path, std::string& error) const;

private:
    struct Item {
        std::string name;
        uint32_t id = 0;
        std::string diskPath; // empty for in-memory data
        std::string data;
        uint64_t size = 0;
    };

    bool Add(Item item, std::string& error);
    bool WriteTo(int fd, std::string& error) const;

    std::vector<Item> m_items;
    std::unordered_map<uint32_t, size_t> m_ids;
};
