// The file tool's zip reading and writing over libarchive. Private to
// src/util: the framework's archive layer serves everything else.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core::detail {

struct ZipEntry {
    enum class Kind { File, Directory, Link, Other };
    std::string name;  // as stored in the archive
    Kind kind = Kind::File;
};

// Reads the entries of a zip archive in archive order. Throws
// std::runtime_error on any libarchive failure.
class ZipReader {
public:
    explicit ZipReader(const std::string& archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The next entry, false at the end.
    bool Next(ZipEntry& entry);
    // Streams the current entry's data to `sink` in blocks.
    void ReadData(const std::function<void(const char* data, std::size_t size)>& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Writes a zip archive holding `files` (entry name, file on disk) in the
// given order. Throws std::runtime_error on failure.
void WriteZip(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace Core::detail
