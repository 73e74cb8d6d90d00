// A fresh directory under the system temporary folder, removed with the
// object.
#pragma once

#include <filesystem>
#include <string>

namespace citadel::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::string str() const { return _path.string(); }
    std::string operator/(const std::string& rel) const { return (_path / rel).string(); }

    // Writes `content` to `rel` (parents created); returns the full path.
    std::string Write(const std::string& rel, const std::string& content) const;
    // The whole content of `rel`, or "" when missing.
    std::string Read(const std::string& rel) const;

private:
    std::filesystem::path _path;
};

}  // namespace citadel::testing
