// Archives over libarchive: a forward-only reader that recognises zip, rar,
// 7z (and the tar family) from the content, and a zip writer. Extraction
// into a folder, with its path rules, is in Extract.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace citadel::archive {

// Every failure of this layer: a file that cannot be opened, a damaged or
// unknown archive, a refused entry, a write that failed.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Format {
    Any,  // recognised from the content: zip, rar, 7z, tar and its filters
    Zip,  // zip only; anything else is an error
};

struct ArchiveEntry {
    enum class Kind { File, Directory, Link, Other };
    std::string name;  // as stored in the archive, not yet checked
    Kind kind = Kind::File;
    std::int64_t size = -1;  // uncompressed bytes, -1 when the archive does not say
};

// Reads the entries of one archive in archive order. The constructor throws
// ArchiveError when the file cannot be opened or is not an archive of
// `format`; `Next` and `ReadData` throw it when the archive is damaged.
class ArchiveReader {
public:
    explicit ArchiveReader(const std::string& path, Format format = Format::Any);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next entry; false at the end.
    bool Next(ArchiveEntry& entry);
    // Streams the current entry's bytes to `sink` in the reader's own
    // blocks (no copy). `sink` returns false to stop early (the rest of the entry is
    // skipped by the next `Next`).
    void ReadData(const std::function<bool(const char* data, std::size_t size)>& sink);

    // Bytes of the archive file read so far: a running measure of the
    // compressed bytes behind the entries seen, never above FileLength().
    std::int64_t ConsumedBytes();
    // The archive file's length in bytes.
    std::int64_t FileLength() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Writes a zip archive at `archivePath` holding `files` (entry name, file on
// disk) in the given order, deflated. Throws ArchiveError on failure; a
// half-written archive is removed.
void WriteZip(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace citadel::archive
