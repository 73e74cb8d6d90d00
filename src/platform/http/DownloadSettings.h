// The settings object of the multi-connection downloader. Scripts make one,
// change it and pass it to a download; a fresh one holds the defaults.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace citadel::http {

// How each HTTP request of a download is made.
struct RequestSettings {
    bool KeepAlive = false;
    bool AllowAutoRedirect = true;
    int MaximumAutomaticRedirections = 50;
    // Milliseconds to connect, and the longest silence while reading.
    int Timeout = 30000;
    std::string ProtocolVersion = "1.1";
    bool AutomaticDecompression = false;
    std::string UserAgent = "citadel-downloader/1.0";
};

// Shared-owned when scripts hold it (so its request settings can be handed
// out without outliving it).
struct DownloadSettings : std::enable_shared_from_this<DownloadSettings> {
    // Parts the file is split into.
    int ChunkCount = 1;
    // Fetch the parts at the same time (otherwise one after the other).
    bool ParallelDownload = false;
    // Most parts at the same time; 0: as many as there are parts.
    int ParallelCount = 0;
    // Files smaller than this many bytes are never split.
    std::int64_t MinimumSizeOfChunking = 512;
    // Read block size in bytes (kept for scripts; the transfer sizes its own
    // blocks).
    std::int64_t BufferBlockSize = 1024;
    // Bandwidth limit over all parts of one download.
    std::int64_t MaximumBytesPerSecond = std::numeric_limits<std::int64_t>::max();
    // Retries of a part after a transient failure.
    int MaxTryAgainOnFailover = std::numeric_limits<int>::max();
    // Milliseconds before the first retry of a failed part; each further
    // retry of the same part waits twice as long, up to 30 s.
    int Timeout = 1000;
    // Fail before fetching when the target's file system lacks the space.
    bool CheckDiskSizeBeforeDownload = true;
    // Give the file its whole length before fetching.
    bool ReserveStorageSpaceBeforeStartingDownload = false;
    // Fetch only bytes RangeLow..RangeHigh (inclusive; RangeHigh 0 or below:
    // to the end) of the remote file; the file holds just that range.
    bool RangeDownload = false;
    std::int64_t RangeLow = 0;
    std::int64_t RangeHigh = 0;
    // Delete the file (and its saved progress) when the download fails.
    bool ClearPackageOnCompletionWithFailure = false;
    // Kept for scripts; bytes go straight to the file, never through a
    // memory buffer.
    std::int64_t MaximumMemoryBufferBytes = 0;
    RequestSettings RequestConfiguration;

    std::shared_ptr<DownloadSettings> Clone() const { return std::make_shared<DownloadSettings>(*this); }
};

}  // namespace citadel::http
