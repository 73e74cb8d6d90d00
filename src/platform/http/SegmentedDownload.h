// The multi-connection file downloader. A download splits its file into
// parts (segments), fetches them with range requests over several
// connections of the HTTP worker and writes each in place; the parts' state
// is saved beside the file ("<file>.parts") every 200 ms, so a download
// started again for the same address and file - also after the process
// died - fetches only the bytes still missing. Resumed parts carry the
// first answer's validator in "If-Range": a file that changed on the server
// restarts from zero instead of mixing two versions.
//
// Every transfer stays under the download limit and keeps the disk's
// free-space reserve (engine::StorageLimits); a download refused for either
// removes its file and saved progress.
//
// One process-wide downloader thread drives every download: it starts and
// polls their transfers, retries transient failures with a growing delay,
// and raises the events. The handlers run on that thread, never under a
// lock of the download, so a handler may call Pause, Resume or Cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/DownloadSettings.h"
#include "platform/http/HttpClient.h"

namespace citadel::http {

struct DownloadProgress {
    std::int64_t received = 0;  // bytes of the file present
    std::int64_t total = -1;    // the file's length, -1 while unknown
    double bytesPerSecond = 0;
};

class SegmentedDownload : public std::enable_shared_from_this<SegmentedDownload> {
public:
    // The failure text of a download ended by Cancel.
    static constexpr const char* kCancelledText = "download cancelled";

    // Raised exactly once per started download, on the downloader thread:
    // no value for success, else the failure's text (never empty).
    using CompletedHandler = std::function<void(const std::optional<std::string>& error)>;
    using ProgressHandler = std::function<void(const DownloadProgress& progress)>;

    // `client` must outlive the download (the shared client by default).
    static std::shared_ptr<SegmentedDownload> Create(const DownloadSettings& settings,
                                                     HttpClient& client = HttpClient::Shared());
    ~SegmentedDownload();
    SegmentedDownload(const SegmentedDownload&) = delete;
    SegmentedDownload& operator=(const SegmentedDownload&) = delete;

    // Handlers added after the download ended are never called.
    void AddCompletedHandler(CompletedHandler handler);
    void AddProgressHandler(ProgressHandler handler);

    // Starts fetching `url` into `path` and returns at once. Only the first
    // call per object does anything. A second download of a path that a
    // running download writes fails at once (completion with its reason).
    void Start(const std::string& url, const std::string& path);

    // Stops the running transfers and ends the download with
    // kCancelledText. The bytes written and the saved progress stay (unless
    // ClearPackageOnCompletionWithFailure), so a later download resumes.
    void Cancel();
    // Stops the transfers but keeps the download; Resume continues it from
    // the bytes written.
    void Pause();
    void Resume();

    bool IsPaused() const { return _pauseWanted.load(); }
    bool IsDone() const { return _done.load(); }
    DownloadProgress Progress() const;

    // The saved-progress file of a download into `path`.
    static std::string PartsPath(const std::string& path) { return path + ".parts"; }

private:
    friend class DownloadDriver;
    struct Segment {
        std::int64_t first = 0;  // remote offsets, inclusive
        std::int64_t last = -1;  // meaningful once `sized`
        bool sized = false;      // false: to the end, length not known yet
        std::int64_t done = 0;   // bytes of it written
        HttpRequest request;
        bool running = false;
        int attempts = 0;
        std::int64_t retryAtMs = 0;
        std::int64_t Length() const { return sized ? last - first + 1 : -1; }
        bool Complete() const { return sized && done >= Length(); }
    };
    enum class Phase { Idle, Probing, Running, Finished };

    SegmentedDownload(const DownloadSettings& settings, HttpClient& client);

    // Driven by the downloader thread; returns false once the download has
    // ended and can be dropped.
    bool Step();
    void Attention() const;
    void Begin();
    bool LoadParts();
    bool CreateEmptyFile() const;
    void SaveParts();
    void Plan(std::int64_t total, bool rangesWork);
    Segment MakeSegment(std::int64_t first, std::int64_t last, bool sized) const;
    void StartSegments();
    void StartSegment(Segment& segment);
    void PollSegments();
    void OnSegmentEnded(Segment& segment);
    void StartProbe();
    void HandleProbe();
    void Restart(const std::string& why);
    void StopTransfers();
    void Finish(std::optional<std::string> error);
    void ReportProgress();
    bool CheckSizeLimit(std::int64_t fileLength);
    bool CheckDiskSpace();
    RequestOptions BaseOptions() const;
    std::int64_t Received() const;
    std::int64_t FileOffset(std::int64_t remote) const { return remote - _base; }

    DownloadSettings _settings;
    HttpClient& _client;

    mutable std::mutex _mutex;  // guards the handlers and the published progress
    std::vector<CompletedHandler> _completed;
    std::vector<ProgressHandler> _progress;
    DownloadProgress _published;

    std::atomic<bool> _started{false};
    std::atomic<bool> _cancelWanted{false};
    std::atomic<bool> _pauseWanted{false};
    std::atomic<bool> _done{false};
    mutable std::atomic<bool> _attention{true};  // step at the driver's next pass
    std::int64_t _nextStepMs = 0;        // driver thread only

    // Downloader thread only.
    std::string _url;
    std::string _path;
    Phase _phase = Phase::Idle;
    bool _pausedNow = false;
    bool _ownsPath = false;
    HttpRequest _probe;
    std::string _validator;
    std::int64_t _total = -1;
    std::int64_t _base = 0;
    std::vector<Segment> _segments;
    int _restarts = 0;
    bool _partsOnDisk = false;   // a parts file may exist beside the file
    bool _limitFailure = false;  // refused for its size or the disk reserve: remove the file
    bool _createOnOpen = false;  // the first transfer makes the file (empty) when it opens it
    bool _sizeExact = false;     // the file was made empty by this run and written only up to its end
    std::uint64_t _plan = 0;  // counts replacements of `_segments`
    std::int64_t _lastSaveMs = 0;
    std::int64_t _lastReported = -1;
    std::int64_t _speedMarkMs = 0;
    std::int64_t _speedMarkBytes = 0;
    double _speed = 0;
};

}  // namespace citadel::http
