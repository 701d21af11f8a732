/*
 * Looks through a directory for a capture node this process can use, testing each entry's name
 * before asking the file system about the node. The name test moves one position through the text
 * with small matchers, so the order of the calls spells out the pattern.
 */
#include "Devices.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace videochat {

namespace {

// Reads one or more decimal digits at `pos`; false when there are none.
bool SkipDigits(const std::string& text, size_t& pos) {
    size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos > start;
}

bool SkipText(const std::string& text, size_t& pos, const char* expected) {
    for (; *expected != '\0'; ++expected, ++pos)
        if (pos >= text.size() || text[pos] != *expected)
            return false;
    return true;
}

} // namespace

// The final size check rejects trailing text: "video0" ends at position 6 of 6 and passes,
// "video0x" stops at 6 of 7 and fails, and "video" fails for want of a digit.
bool IsCaptureNodeName(const std::string& name, CaptureKind kind) {
    size_t pos = 0;
    if (kind == CaptureKind::kVideo)
        return SkipText(name, pos, "video") && SkipDigits(name, pos) && pos == name.size();
    // Playback nodes end in 'p'; only the capture side counts.
    return SkipText(name, pos, "pcmC") && SkipDigits(name, pos) && SkipText(name, pos, "D") &&
           SkipDigits(name, pos) && SkipText(name, pos, "c") && pos == name.size();
}

bool HasCaptureDevice(const std::string& directory, CaptureKind kind) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (!found) {
        dirent* entry = readdir(dir);
        if (entry == nullptr)
            break;
        std::string name = entry->d_name;
        if (!IsCaptureNodeName(name, kind))
            continue;
        std::string path = directory + "/" + name;
        struct stat info {};
        // A candidate that fails here leaves found false, so the search goes on to the next entry.
        found = stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && access(path.c_str(), R_OK) == 0;
    }
    closedir(dir);
    return found;
}

} // namespace videochat
