/*
 * Reads and writes zip files by wrapping libarchive's C handles in owning pointers and turning its
 * error codes into exceptions. A reader opens the archive in its constructor; the caller then
 * alternates Next, which moves to an entry, with ReadData, which pulls that entry's bytes through
 * a fixed block and so needs a Next that returned true before it. WriteZip does its whole job in
 * one call, adding the files in turn and closing the archive at the end.
 */
#include "util/detail/ZipArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace Core::detail {
namespace {

// Appends libarchive's own reason when there is one. The text is copied into the exception while
// the handle is still alive, since unwinding frees the handle and the string it owns.
[[noreturn]] void Fail(archive* a, const std::string& what) {
    const char* why = a ? archive_error_string(a) : nullptr;
    throw std::runtime_error(what + (why ? std::string(": ") + why : std::string()));
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    // The result of the free call is dropped, which is why WriteZip closes the archive itself and
    // checks that result first.
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

}  // namespace

struct ZipReader::Impl {
    std::unique_ptr<archive, ReadFree> handle{archive_read_new()};
    std::string path;
};

ZipReader::ZipReader(const std::string& archivePath) : _impl(std::make_unique<Impl>()) {
    _impl->path = archivePath;
    archive* a = _impl->handle.get();
    if (!a) throw std::bad_alloc();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        Fail(a, "cannot open zip archive \"" + archivePath + "\"");
}

ZipReader::~ZipReader() = default;

bool ZipReader::Next(ZipEntry& entry) {
    archive* a = _impl->handle.get();
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a, &e);
    if (rc == ARCHIVE_EOF) return false;
    // A warning still leaves a usable header, so only codes below ARCHIVE_WARN throw. ReadData is
    // stricter and throws on any negative code.
    if (rc < ARCHIVE_WARN) Fail(a, "cannot read zip archive \"" + _impl->path + "\"");
    const char* name = archive_entry_pathname(e);
    entry.name = name ? name : "";
    const auto type = archive_entry_filetype(e);
    // Links are tested first, since a hard link can carry a regular file type. An entry with no
    // recorded type (0) counts as a file.
    if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr || type == AE_IFLNK)
        entry.kind = ZipEntry::Kind::Link;
    else if (type == AE_IFDIR)
        entry.kind = ZipEntry::Kind::Directory;
    else if (type == AE_IFREG || type == 0)
        entry.kind = ZipEntry::Kind::File;
    else
        entry.kind = ZipEntry::Kind::Other;
    return true;
}

void ZipReader::ReadData(const std::function<void(const char* data, std::size_t size)>& sink) {
    archive* a = _impl->handle.get();
    char buffer[1 << 16];
    for (;;) {
        const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
        if (got == 0) return;
        if (got < 0) Fail(a, "cannot read zip entry in \"" + _impl->path + "\"");
        // The next read reuses the block, so the sink must use or copy the bytes before it
        // returns.
        sink(buffer, static_cast<std::size_t>(got));
    }
}

void WriteZip(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& files) {
    std::unique_ptr<archive, WriteFree> handle(archive_write_new());
    archive* a = handle.get();
    if (!a) throw std::bad_alloc();
    if (archive_write_set_format_zip(a) != ARCHIVE_OK || archive_write_open_filename(a, archivePath.c_str()) != ARCHIVE_OK)
        Fail(a, "cannot create zip archive \"" + archivePath + "\"");
    std::vector<char> buffer(1 << 16);
    for (const auto& [name, path] : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read \"" + path + "\"");
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat \"" + path + "\"");
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), info.st_size);
        archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
        if (archive_write_header(a, entry.get()) != ARCHIVE_OK) Fail(a, "cannot add \"" + name + "\"");
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually falls short and sets eof and fail, yet gcount still holds its
            // bytes: 100000 bytes come as 65536 and then 34464. The write therefore comes before
            // the stream is tested again.
            const auto got = in.gcount();
            if (got > 0 && archive_write_data(a, buffer.data(), static_cast<std::size_t>(got)) != got)
                Fail(a, "cannot write \"" + name + "\"");
        }
    }
    // Closing writes the zip's central directory, so an error here spoils the archive even when
    // every entry went in.
    if (archive_write_close(a) != ARCHIVE_OK) Fail(a, "cannot finish zip archive \"" + archivePath + "\"");
}

}  // namespace Core::detail
