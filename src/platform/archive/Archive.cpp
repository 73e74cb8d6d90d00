/*
 * Wraps libarchive so that callers see plain entries, byte blocks and ArchiveError instead of C
 * handles and return codes. A reader opens the archive in its constructor; each Next then moves on
 * to an entry, and ReadData streams the data of the entry that Next reached last. ConsumedBytes
 * shows progress against the file length. WriteZip goes the other way: it copies files from disk
 * into a new zip through one shared buffer, and removes the archive if adding or closing fails.
 */
#include "platform/archive/Archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace citadel::archive {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

[[noreturn]] void Fail(::archive* a, const std::string& what) {
    // The error text belongs to the handle, so it is copied into the exception before unwinding
    // can free that handle. It may be null, and then only `what` is thrown.
    const char* why = a ? archive_error_string(a) : nullptr;
    throw ArchiveError(what + (why ? std::string(": ") + why : std::string()));
}

struct ReadFree {
    void operator()(::archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(::archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

ArchiveEntry::Kind KindOf(archive_entry* e) {
    const auto type = archive_entry_filetype(e);
    // Tested before the file type, since a tar hard link can carry the type of a plain file and
    // would otherwise pass as File.
    if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr || type == AE_IFLNK) {
        return ArchiveEntry::Kind::Link;
    }
    if (type == AE_IFDIR) return ArchiveEntry::Kind::Directory;
    // Some zip writers leave the type unset on plain files.
    if (type == AE_IFREG || type == 0) return ArchiveEntry::Kind::File;
    return ArchiveEntry::Kind::Other;
}

}  // namespace

struct ArchiveReader::Impl {
    std::unique_ptr<::archive, ReadFree> handle{archive_read_new()};
    std::string path;
    std::int64_t length = 0;
    // Readers of some formats seek back and forth; progress never goes back.
    std::int64_t consumedHigh = 0;
    std::vector<char> buffer;
};

ArchiveReader::ArchiveReader(const std::string& path, Format format) : _impl(std::make_unique<Impl>()) {
    _impl->path = path;
    ::archive* a = _impl->handle.get();
    if (!a) throw ArchiveError("out of memory opening \"" + path + "\"");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw ArchiveError("cannot open archive \"" + path + "\": " + ec.message());
    _impl->length = static_cast<std::int64_t>(size);
    // With Zip no filters are registered, so a zip wrapped in another compression, such as gzip,
    // is not recognised either.
    if (format == Format::Zip) {
        archive_read_support_format_zip(a);
    } else {
        archive_read_support_filter_all(a);
        archive_read_support_format_zip(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
    }
    if (archive_read_open_filename(a, path.c_str(), kBlockBytes) != ARCHIVE_OK) {
        Fail(a, "cannot open archive \"" + path + "\"");
    }
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Next(ArchiveEntry& entry) {
    ::archive* a = _impl->handle.get();
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a, &e);
    if (rc == ARCHIVE_EOF) return false;
    // Warnings let the entry through; only results worse than ARCHIVE_WARN throw.
    if (rc < ARCHIVE_WARN) Fail(a, "cannot read archive \"" + _impl->path + "\"");
    // The UTF-8 name can be null when the stored name does not convert; the raw name is then used,
    // and an empty one if that is missing too.
    const char* name = archive_entry_pathname_utf8(e);
    if (!name) name = archive_entry_pathname(e);
    entry.name = name ? name : "";
    entry.kind = KindOf(e);
    entry.size = archive_entry_size_is_set(e) ? static_cast<std::int64_t>(archive_entry_size(e)) : -1;
    return true;
}

void ArchiveReader::ReadData(const std::function<bool(const char* data, std::size_t size)>& sink) {
    ::archive* a = _impl->handle.get();
    // The reader's own blocks, without a copy; a gap before a block (a
    // sparse entry) is filled with zeros.
    std::int64_t position = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int rc = archive_read_data_block(a, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) return;
        if (rc < ARCHIVE_WARN) Fail(a, "cannot read an entry of \"" + _impl->path + "\"");
        // `position` is where the sink stands in the unpacked entry. If it is 0 and the block
        // starts at 600000, the sink first gets 262144, 262144 and 75712 zeros.
        while (position < offset) {
            if (_impl->buffer.empty()) _impl->buffer.assign(kBlockBytes, '\0');
            const auto gap = static_cast<std::size_t>(std::min<std::int64_t>(offset - position, kBlockBytes));
            if (!sink(_impl->buffer.data(), gap)) return;
            position += static_cast<std::int64_t>(gap);
        }
        if (size > 0 && !sink(static_cast<const char*>(block), size)) return;
        position += static_cast<std::int64_t>(size);
    }
}

std::int64_t ArchiveReader::ConsumedBytes() {
    // Filter -1 is the one nearest the file, so this counts compressed bytes, not unpacked ones.
    const auto consumed = static_cast<std::int64_t>(archive_filter_bytes(_impl->handle.get(), -1));
    _impl->consumedHigh = std::max(_impl->consumedHigh, std::clamp<std::int64_t>(consumed, 0, _impl->length));
    return _impl->consumedHigh;
}

std::int64_t ArchiveReader::FileLength() const { return _impl->length; }

namespace {

void WriteOneFile(::archive* a, const std::string& name, const std::string& path, std::vector<char>& buffer) {
    std::ifstream in(path, std::ios::binary);
    struct stat info {};
    if (!in || ::stat(path.c_str(), &info) != 0) throw ArchiveError("cannot read \"" + path + "\"");
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), info.st_size);
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) Fail(a, "cannot add \"" + name + "\"");
    // The last read usually comes up short and sets the stream's fail state, which ends the loop,
    // yet gcount still gives its bytes: 600000 bytes arrive as 262144, 262144 and 75712. An empty
    // file writes no data.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0 && archive_write_data(a, buffer.data(), static_cast<std::size_t>(got)) != got) {
            Fail(a, "cannot write \"" + name + "\"");
        }
    }
}

}  // namespace

void WriteZip(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& files) {
    std::unique_ptr<::archive, WriteFree> handle(archive_write_new());
    ::archive* a = handle.get();
    if (!a) throw ArchiveError("out of memory writing \"" + archivePath + "\"");
    if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
        archive_write_open_filename(a, archivePath.c_str()) != ARCHIVE_OK) {
        Fail(a, "cannot create zip archive \"" + archivePath + "\"");
    }
    std::vector<char> buffer(kBlockBytes);
    try {
        for (const auto& [name, path] : files) WriteOneFile(a, name, path, buffer);
        // Closing writes the zip's central directory. The deleter would drop a failure here, so
        // the close is called by hand and checked.
        if (archive_write_close(a) != ARCHIVE_OK) Fail(a, "cannot finish zip archive \"" + archivePath + "\"");
    } catch (...) {
        // Freed first so that libarchive has let go of the file before it is removed. The
        // removal's own error goes into `ec`, and the first exception is what the caller gets.
        handle.reset();
        std::error_code ec;
        std::filesystem::remove(archivePath, ec);
        throw;
    }
}

}  // namespace citadel::archive
