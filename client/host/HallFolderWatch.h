#pragma once

#include <cstdint>
#include <string>

// Watches a hall folder for changes (`client --hall DIR --watch`) by the names,
// sizes and modification times of its files and the bytes of the small ones
// (scripts), read when asked (a few times a second; a hall folder holds tens
// of files). A change is reported once the
// folder has stayed the same for one look after it, so an editor that writes a
// file in steps causes one reload, not one per step.
class CHallFolderWatch {
public:
    explicit CHallFolderWatch(std::string root);
    // True once for each settled change since the last one reported.
    bool Changed();

private:
    uint64_t Signature() const;

    std::string m_root;
    uint64_t m_reported = 0; // the folder as last reported (or first seen)
    uint64_t m_seen = 0;     // the folder at the last look
};
