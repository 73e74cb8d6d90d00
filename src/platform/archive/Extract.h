// Unpacks an archive into a folder without ever writing outside it. Each
// entry name is normalised ('\' read as '/', "." and empty segments
// dropped); absolute names, drive letters and ".." that would leave the
// folder are refused, and so is every link entry (a link, wherever it
// points, would let a later entry write through it). A folder of the target
// that is itself a link is never written through, and a file link in the way
// of an entry is replaced, not followed.
//
// An extraction may be bounded: in total bytes written, in bytes written
// per byte of archive, and by a reserve of free disk space it leaves
// untouched. Passing a bound ends it with an ArchiveError that says which,
// after removing every file it wrote and every folder it made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/archive/Archive.h"

namespace citadel::archive {

struct ExtractOptions {
    // Replace files that exist; otherwise they are kept and the entry skipped.
    bool overwrite = true;
    // Called after each entry with the entry, the archive bytes read so far
    // and the archive's length (see ArchiveReader::ConsumedBytes).
    std::function<void(const ArchiveEntry& entry, std::int64_t consumed, std::int64_t total)> onEntry;
    // Asked between entries and between data blocks; true ends the
    // extraction at once (the entry being written is left partial).
    std::function<bool()> shouldStop;
    Format format = Format::Any;
    // Most bytes all entries together may write (0: no limit).
    std::int64_t maxTotalBytes = 0;
    // Most bytes written per byte of the archive file (0: no limit).
    std::int64_t maxRatio = 0;
    // Free bytes the target's file system keeps (0: no reserve).
    std::int64_t keepFreeBytes = 0;
};

struct ExtractResult {
    std::int64_t filesWritten = 0;
    bool stopped = false;  // ended by `shouldStop`
};

// Throws ArchiveError on a damaged archive, a refused entry (naming it) or a
// write failure, and what was written before stays; or when a bound is
// passed, and then nothing written stays.
ExtractResult ExtractAll(const std::string& archivePath, const std::string& targetFolder,
                         const ExtractOptions& options = {});

}  // namespace citadel::archive
