#include "platform/archive/Extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/engine/SafePath.h"

namespace citadel::archive {
namespace {

namespace fs = std::filesystem;

std::string NormalFolder(const std::string& folder) {
    std::error_code ec;
    auto absolute = fs::absolute(folder, ec);
    std::string text = (ec ? fs::path(folder) : absolute).lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A folder on the way to an entry that is a link (made before the
// extraction, or by another writer) could carry the entry outside.
void RefuseLinkedFolders(const std::string& root, const std::string& relative, const std::string& entryName) {
    std::string current = root;
    std::size_t start = 0;
    for (;;) {
        const auto slash = relative.find('/', start);
        if (slash == std::string::npos) return;
        current += "/" + relative.substr(start, slash - start);
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(current, ec))) {
            throw ArchiveError("archive entry \"" + entryName + "\" passes through a link inside the target");
        }
        start = slash + 1;
    }
}

// The target of one entry, or an ArchiveError naming why it is refused.
std::string TargetOf(const std::string& root, const ArchiveEntry& entry) {
    if (entry.kind == ArchiveEntry::Kind::Link || entry.kind == ArchiveEntry::Kind::Other) {
        throw ArchiveError("archive entry \"" + entry.name + "\" is not a plain file or folder");
    }
    const auto relative = engine::NormalizeRelative(entry.name, engine::Backslash::Separator);
    if (!relative) throw ArchiveError("archive entry \"" + entry.name + "\" would resolve outside the target");
    if (relative->empty()) return {};
    const std::string target = root + "/" + *relative;
    if (!engine::IsUnder(root, fs::path(target).lexically_normal().generic_string())) {
        throw ArchiveError("archive entry \"" + entry.name + "\" would resolve outside the target");
    }
    RefuseLinkedFolders(root, *relative + (entry.kind == ArchiveEntry::Kind::Directory ? "/" : ""), entry.name);
    return target;
}

// Writes the current entry; false when stopped part-way.
bool WriteEntry(ArchiveReader& reader, const std::string& target, const std::string& entryName,
                const std::function<bool()>& shouldStop) {
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (ec) throw ArchiveError("cannot make the folder of \"" + entryName + "\": " + ec.message());
    // O_NOFOLLOW: a link left in the way is never followed (it was removed
    // above when overwriting; otherwise the open fails).
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw ArchiveError("cannot write archive entry \"" + entryName + "\": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    bool stopped = false;
    reader.ReadData([&](const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t put = ::write(fd, data, size);
            if (put < 0) {
                if (errno == EINTR) continue;
                throw ArchiveError("cannot write archive entry \"" + entryName + "\": " + std::strerror(errno));
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        stopped = shouldStop && shouldStop();
        return !stopped;
    });
    return !stopped;
}

}  // namespace

ExtractResult ExtractAll(const std::string& archivePath, const std::string& targetFolder,
                         const ExtractOptions& options) {
    ExtractResult result;
    const std::string root = NormalFolder(targetFolder);
    ArchiveReader reader(archivePath, options.format);
    std::error_code ec;
    fs::create_directories(root, ec);
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        if (options.shouldStop && options.shouldStop()) {
            result.stopped = true;
            return result;
        }
        const std::string target = TargetOf(root, entry);
        if (!target.empty() && entry.kind == ArchiveEntry::Kind::Directory) {
            fs::create_directories(target, ec);
            if (ec) throw ArchiveError("cannot make folder \"" + entry.name + "\": " + ec.message());
        } else if (!target.empty()) {
            const bool exists = fs::exists(fs::symlink_status(target, ec));
            if (exists && !options.overwrite) {
                // kept as it is
            } else {
                if (exists) fs::remove(target, ec);
                if (!WriteEntry(reader, target, entry.name, options.shouldStop)) {
                    result.stopped = true;
                    return result;
                }
                ++result.filesWritten;
            }
        }
        if (options.onEntry) options.onEntry(entry, reader.ConsumedBytes(), reader.FileLength());
    }
    return result;
}

}  // namespace citadel::archive
