/*
 * Unpacks an archive entry by entry and keeps a record so that the work can be undone. ExtractAll
 * fixes the root path, opens the reader and owns one Output, which holds the bounds and lists the
 * files and folders made. For each entry ExtractEntries gets a checked path from TargetOf, then
 * makes a folder or has WriteEntry stream the data, with Output asked before each block is
 * written. When a bound is passed, Output sets a flag before it throws, and ExtractAll reads that
 * flag to choose between taking the listed files and folders back and leaving them.
 */
#include "platform/archive/Extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/engine/SafePath.h"
#include "platform/engine/StorageLimits.h"

namespace citadel::archive {
namespace {

namespace fs = std::filesystem;

// Later checks compare against the root as text, so it must have one fixed form: absolute, without
// "." segments and without a trailing slash. In the working folder /srv, "out/./data/" becomes
// "/srv/out/data". Links in it are not resolved.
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
    // Checks each part that is followed by a slash: for "a/b/c.txt" these are root/a and root/a/b,
    // but not c.txt. symlink_status looks at the link itself, and a folder that does not exist yet
    // passes.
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
    // The name normalises to the target folder itself, as "./" does; the empty result tells
    // ExtractEntries to write nothing.
    if (relative->empty()) return {};
    const std::string target = root + "/" + *relative;
    if (!engine::IsUnder(root, fs::path(target).lexically_normal().generic_string())) {
        throw ArchiveError("archive entry \"" + entry.name + "\" would resolve outside the target");
    }
    // A folder entry gets a trailing slash so that its own last part is checked for a link as
    // well.
    RefuseLinkedFolders(root, *relative + (entry.kind == ArchiveEntry::Kind::Directory ? "/" : ""), entry.name);
    return target;
}

constexpr std::int64_t kSpaceCheckInterval = std::int64_t{1} << 20;

// The bounds of one extraction and what it has written so far, so that an
// extraction that passes a bound can take all of it back.
class Output {
public:
    Output(const ExtractOptions& options, const std::string& root, std::int64_t archiveLength)
        : _root(root), _keepFree(options.keepFreeBytes), _budget(Budget(options, archiveLength)),
          _ratio(options.maxRatio), _maxTotal(options.maxTotalBytes) {}

    // Records the folders up to `folder` that do not exist yet, then makes them.
    void MakeFolders(const fs::path& folder, const std::string& entryName) {
        // Collected from the deepest folder upwards and stored in reverse. With root /t and
        // neither folder present, /t/a/b gives [/t/a/b, /t/a] and is stored as /t/a, /t/a/b, so
        // TakeBack, going backwards, reaches a child before its parent. The length test ends the
        // climb at the root.
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path p = folder; !p.empty() && p.generic_string().size() > _root.size() && !fs::exists(p, ec);
             p = p.parent_path()) {
            missing.push_back(p);
        }
        _folders.insert(_folders.end(), missing.rbegin(), missing.rend());
        fs::create_directories(folder, ec);
        if (ec) throw ArchiveError("cannot make the folder of \"" + entryName + "\": " + ec.message());
    }
    void AddFile(const std::string& target) { _files.push_back(target); }

    // Before an entry of `declared` bytes (-1: unknown) is written.
    void BeforeEntry(std::int64_t declared, const std::string& entryName) {
        // An early refusal from the size in the header, before the file is created. That size may
        // be missing or wrong, so Add counts the real bytes again.
        if (declared > 0 && _budget >= 0 && _written + declared > _budget) Refuse(entryName);
        if (declared > 0 && !HasRoom(declared)) RefuseSpace(entryName);
    }
    // Before `bytes` more of the entry are written.
    void Add(std::size_t bytes, const std::string& entryName) {
        const auto more = static_cast<std::int64_t>(bytes);
        if (_budget >= 0 && _written + more > _budget) Refuse(entryName);
        // Free space is asked for on the first block and then about once per MiB. With blocks of
        // 262144 bytes that is the 1st, 4th and 7th: at the 4th, 786432 + 262144 - 0 reaches
        // 1048576.
        if (_written + more - _spaceCheckedAt >= kSpaceCheckInterval || _spaceCheckedAt < 0) {
            _spaceCheckedAt = _written;
            if (!HasRoom(more)) RefuseSpace(entryName);
        }
        _written += more;
    }

    bool boundPassed() const { return _boundPassed; }

    // Removes every file written and every folder made, newest first.
    void TakeBack() {
        std::error_code ec;
        for (auto it = _files.rbegin(); it != _files.rend(); ++it) fs::remove(*it, ec);
        for (auto it = _folders.rbegin(); it != _folders.rend(); ++it) fs::remove(*it, ec);
    }

private:
    static std::int64_t Budget(const ExtractOptions& options, std::int64_t archiveLength) {
        // The tighter of the two limits, or -1 for none. For maxTotalBytes 1000000, maxRatio 10
        // and an archive of 50000 bytes it is 500000. The product is capped at INT64_MAX instead
        // of overflowing.
        std::int64_t budget = options.maxTotalBytes > 0 ? options.maxTotalBytes : -1;
        if (options.maxRatio > 0) {
            const std::int64_t length = std::max<std::int64_t>(archiveLength, 1);
            const std::int64_t byRatio = length > INT64_MAX / options.maxRatio ? INT64_MAX : length * options.maxRatio;
            budget = budget < 0 ? byRatio : std::min(budget, byRatio);
        }
        return budget;
    }
    bool HasRoom(std::int64_t bytes) const {
        if (_keepFree <= 0) return true;
        // An unknown amount of free space counts as enough.
        const auto free = engine::StorageLimits::FreeBytes(_root);
        return !free || *free - bytes >= _keepFree;
    }
    [[noreturn]] void Refuse(const std::string& entryName) {
        _boundPassed = true;
        const bool byTotal = _maxTotal > 0 && _budget == _maxTotal;
        throw ArchiveError(byTotal ? "the archive unpacks to more than " + std::to_string(_maxTotal) +
                                         " bytes (at entry \"" + entryName + "\")"
                                   : "the archive unpacks to more than " + std::to_string(_ratio) +
                                         " times its size (at entry \"" + entryName + "\")");
    }
    [[noreturn]] void RefuseSpace(const std::string& entryName) {
        _boundPassed = true;
        throw ArchiveError("not enough free disk space for archive entry \"" + entryName + "\": " +
                           std::to_string(_keepFree) + " bytes stay free");
    }

    std::string _root;
    std::int64_t _keepFree;
    std::int64_t _budget;  // -1: none
    std::int64_t _ratio;
    std::int64_t _maxTotal;
    std::int64_t _written = 0;
    // The value of _written at the last free-space check; -1 before the first.
    std::int64_t _spaceCheckedAt = -1;
    bool _boundPassed = false;
    std::vector<std::string> _files;
    std::vector<fs::path> _folders;
};

// Writes the current entry; false when stopped part-way.
bool WriteEntry(ArchiveReader& reader, const std::string& target, const ArchiveEntry& entry,
                const std::function<bool()>& shouldStop, Output& output) {
    const std::string& entryName = entry.name;
    output.BeforeEntry(entry.size, entryName);
    output.MakeFolders(fs::path(target).parent_path(), entryName);
    // O_NOFOLLOW: a link left in the way is never followed (it was removed
    // above when overwriting; otherwise the open fails).
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw ArchiveError("cannot write archive entry \"" + entryName + "\": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Listed only once the open has succeeded, and before any data, so TakeBack covers a partial
    // file but not one that could not be opened.
    output.AddFile(target);
    bool stopped = false;
    reader.ReadData([&](const char* data, std::size_t size) {
        // Asked before the write, so a block that would pass a bound never reaches the disk.
        output.Add(size, entryName);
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

ExtractResult ExtractEntries(ArchiveReader& reader, const std::string& root, const ExtractOptions& options,
                             Output& output) {
    ExtractResult result;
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
            output.MakeFolders(target, entry.name);
        } else if (!target.empty()) {
            // Looks at the link itself, so a link whose target is gone still counts as existing.
            const bool exists = fs::exists(fs::symlink_status(target, ec));
            if (exists && !options.overwrite) {
                // kept as it is
            } else {
                if (exists) fs::remove(target, ec);
                // A stopped entry is neither counted nor reported to onEntry.
                if (!WriteEntry(reader, target, entry, options.shouldStop, output)) {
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

}  // namespace

ExtractResult ExtractAll(const std::string& archivePath, const std::string& targetFolder,
                         const ExtractOptions& options) {
    const std::string root = NormalFolder(targetFolder);
    ArchiveReader reader(archivePath, options.format);
    Output output(options, root, reader.FileLength());
    try {
        return ExtractEntries(reader, root, options, output);
    } catch (const ArchiveError&) {
        // Without a passed bound the files written so far stay. By now unwinding has closed the
        // file being written.
        if (output.boundPassed()) output.TakeBack();
        throw;
    }
}

}  // namespace citadel::archive

