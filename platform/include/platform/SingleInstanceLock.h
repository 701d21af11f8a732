#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Text.h"

namespace platform {

// Keeps a second copy of the program from running beside the first: a lock file
// held with flock in the user's runtime directory. The lock belongs to the open
// file, so it goes away by itself when the process ends, however it ends.
//
// The name is fixed for the whole program and given as UTF-16 code units, which
// need not be text; the file name is made from their hexadecimal values, so no
// unit can turn into a separator, a dot or anything else that changes the path.
class PLATFORM_API SingleInstanceLock {
public:
    // The lock file lives in $XDG_RUNTIME_DIR, or in /tmp with the user id in its
    // name when that is not set.
    explicit SingleInstanceLock(WStringView name);
    // The same in a chosen directory (tests, installations that keep it elsewhere).
    SingleInstanceLock(WStringView name, const std::string& directory);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False only when another process (or another lock object) holds the lock:
    // the program is already running. When no lock file can be had at all (no
    // usable directory, a file there that belongs to someone else) nothing can be
    // told, and the answer is true without holding anything, as a failed mutex
    // creation lets the program run; Held() tells the two apart.
    bool Acquire();
    // Gives the lock up, so that a process started next can take it. Harmless when
    // not held.
    void Release();
    bool Held() const { return m_fd >= 0; }

    // "<directory>/tessel-<four hex digits per unit>.lock", with "<uid>-" after
    // "tessel-" in /tmp, which all users share; empty when no directory is usable.
    const std::string& FilePath() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace platform
