#pragma once

#include <string>

namespace testsupport {

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; } // ends with '/'
    std::string Write(const std::string& relative, const std::string& bytes) const;
    static std::string Read(const std::string& path);

private:
    std::string m_path;
};

} // namespace testsupport
