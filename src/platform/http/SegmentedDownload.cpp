/*
 * Fetches one remote file into one local file, as one or several byte ranges, with retries,
 * pausing and resumable progress. A single driver thread moves each download by repeated Step
 * calls: Begin loads saved parts or plans new ones, perhaps after a HEAD probe; then ended
 * transfers are evaluated, free slots filled, and progress saved and reported, until Finish. Calls
 * from other threads set flags and wake the driver, while the published progress and the handler
 * lists sit behind a mutex. A registry of paths keeps two running downloads off the same file.
 */
#include "platform/http/SegmentedDownload.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/engine/Clock.h"
#include "platform/engine/StorageLimits.h"

namespace citadel::http {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSaveIntervalMs = 200;
constexpr std::int64_t kIdleStepMs = 25;
constexpr std::int64_t kMaxRetryDelayMs = 30000;
// Restarts count over the whole download; the fourth one ends it instead.
constexpr int kMaxRestarts = 3;
// First line of a parts file. LoadParts refuses a file that starts differently, so changing the
// format means changing this text as well.
constexpr const char* kPartsMagic = "citadel-parts 1";

std::int64_t NowMs() { return engine::Clock::NowMilliseconds(); }

// Doubles the delay with each attempt up to the cap: a base of 1000 gives 1000, 2000, 4000 and so
// on, and the sixth attempt's 32000 is cut to 30000. The loop stops at the cap, so many attempts
// cannot overflow. A base of zero or less retries at once.
std::int64_t RetryDelayMs(int baseMs, int attempts) {
    std::int64_t delay = std::max(0, baseMs);
    for (int i = 1; i < attempts && delay < kMaxRetryDelayMs; ++i) delay *= 2;
    return std::min(delay, kMaxRetryDelayMs);
}

// Timeouts, rate limits and server errors may pass with time; another 4xx such as 404 would most
// likely come again, so it is not retried.
bool IsTransientStatus(int status) { return status == 408 || status == 429 || status >= 500; }

bool IsTransientKind(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::NameResolution:
        case ErrorKind::Connect:
        case ErrorKind::Timeout:
        case ErrorKind::Send:
        case ErrorKind::Receive: return true;
        default: return false;
    }
}

// The remote file's whole length from an answer: the total of a 206's
// Content-Range, or a 200's Content-Length; -1 when neither tells.
std::int64_t RemoteLength(const HttpRequest& request) {
    const int status = request.Status();
    if (status == 200) return request.ContentLength();
    if (status != 206) return -1;
    const std::string range = request.Header("content-range");
    const auto slash = range.rfind('/');
    if (slash == std::string::npos || slash + 1 >= range.size() || range[slash + 1] == '*') return -1;
    try {
        return std::stoll(range.substr(slash + 1));
    } catch (...) {
        return -1;
    }
}

// A HEAD answer's Content-Length (the handle reports no body length for
// HEAD, since no body follows); -1 when missing or malformed.
std::int64_t HeadLength(const HttpRequest& request) {
    const std::string value = request.Header("content-length");
    // Only digits may pass, since stoll alone would accept a sign or read "12x" as 12. A number
    // too large for it throws and also gives -1.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return -1;
    try {
        return std::stoll(value);
    } catch (...) {
        return -1;
    }
}

// The paths running downloads write, so that two never share a file.
std::mutex gPathsMutex;
// Holds PathKey results, entered by Begin and removed by Finish. Guarded by gPathsMutex.
std::set<std::string> gPaths;

// Makes different spellings of a path compare equal: "a/../b.bin" and "b.bin" get the same key. It
// works on the text alone, so the file need not exist yet.
std::string PathKey(const std::string& path) {
    std::error_code ec;
    auto absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

}  // namespace

// The one thread that drives every download.
class DownloadDriver {
public:
    static DownloadDriver& Instance() {
        static DownloadDriver driver;
        return driver;
    }

    // The driver keeps its own shared pointer, so a started download lives until its Step returns
    // false, even when the caller drops every reference.
    void Add(std::shared_ptr<SegmentedDownload> download) {
        {
            std::lock_guard lock(_mutex);
            _incoming.push_back(std::move(download));
        }
        Kick();
    }

    void Kick() {
        {
            std::lock_guard lock(_mutex);
            // Set under the mutex that the waiting thread checks it with; otherwise a kick between
            // its check and its sleep would be lost.
            _kicked = true;
        }
        _wake.notify_one();
    }

    ~DownloadDriver() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        // A round of steps already running is completed first; Run then sees the flag and returns.
        if (_thread.joinable()) _thread.join();
    }

private:
    DownloadDriver() {
        HttpClient::Shared();  // made first, so it is destroyed after this thread ends
        _thread = std::thread([this] { Run(); });
    }

    void Run() {
        std::vector<std::shared_ptr<SegmentedDownload>> downloads;
        while (true) {
            {
                std::unique_lock lock(_mutex);
                // The timeout also paces the loop when nobody kicks, so that retry times and saves
                // come due without an event.
                _wake.wait_for(lock, std::chrono::milliseconds(25), [this] { return _kicked || _stopping; });
                if (_stopping) return;
                _kicked = false;
                for (auto& d : _incoming) downloads.push_back(std::move(d));
                _incoming.clear();
            }
            // A download is stepped when something happened to it (a
            // transfer ended, a call of the caller) and otherwise a few
            // times a second, for its progress, saves and retry timers;
            // many idle downloads then cost little.
            const std::int64_t now = NowMs();
            for (std::size_t i = 0; i < downloads.size();) {
                auto& d = *downloads[i];
                // The flag is cleared before Step runs, so an event that arrives during the step
                // sets it again and earns another step. Clearing it afterwards would lose that
                // event.
                const bool due = d._attention.exchange(false) || now >= d._nextStepMs;
                if (!due) {
                    ++i;
                } else if (d.Step()) {
                    d._nextStepMs = now + kIdleStepMs;
                    ++i;
                } else {
                    // The last entry fills the gap and i stays where it is, so the moved download
                    // still gets its turn in this round.
                    downloads[i] = std::move(downloads.back());
                    downloads.pop_back();
                }
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _kicked = false;
    bool _stopping = false;
    std::vector<std::shared_ptr<SegmentedDownload>> _incoming;
    std::thread _thread;
};

std::shared_ptr<SegmentedDownload> SegmentedDownload::Create(const DownloadSettings& settings,
                                                             HttpClient& client) {
    // The object must be owned by a shared pointer from the start, because Start and BaseOptions
    // call shared_from_this and weak_from_this.
    return std::shared_ptr<SegmentedDownload>(new SegmentedDownload(settings, client));
}

SegmentedDownload::SegmentedDownload(const DownloadSettings& settings, HttpClient& client)
    : _settings(settings), _client(client) {}

SegmentedDownload::~SegmentedDownload() = default;

void SegmentedDownload::AddCompletedHandler(CompletedHandler handler) {
    std::lock_guard lock(_mutex);
    // After the end the handler is dropped, not called: Finish has already taken the list and will
    // not run again.
    if (!_done) _completed.push_back(std::move(handler));
}

void SegmentedDownload::AddProgressHandler(ProgressHandler handler) {
    std::lock_guard lock(_mutex);
    if (!_done) _progress.push_back(std::move(handler));
}

void SegmentedDownload::Start(const std::string& url, const std::string& path) {
    // A download object runs once; later calls are ignored, with their address and path. Both
    // strings are set before Add, whose mutex makes them visible to the driver thread.
    if (_started.exchange(true)) return;
    _url = url;
    _path = path;
    DownloadDriver::Instance().Add(shared_from_this());
}

// Returns before anything has stopped. The driver's next step aborts the transfers and passes
// kCancelledText to the completion handlers.
void SegmentedDownload::Cancel() {
    _cancelWanted = true;
    Attention();
}

void SegmentedDownload::Pause() {
    _pauseWanted = true;
    Attention();
}

void SegmentedDownload::Resume() {
    _pauseWanted = false;
    Attention();
}

void SegmentedDownload::Attention() const {
    // Set before the kick, or the driver could wake, find this download not due and go back to
    // sleep. Before Start there is nothing to wake, and the driver is not created just for that.
    _attention = true;
    if (_started) DownloadDriver::Instance().Kick();
}

DownloadProgress SegmentedDownload::Progress() const {
    std::lock_guard lock(_mutex);
    return _published;
}

// One round of the state machine, run on the driver thread. Returns false once the driver should
// let the download go. Cancelling is tested before pausing, so a paused download can still be
// cancelled.
bool SegmentedDownload::Step() {
    if (_phase == Phase::Finished) return false;
    if (_phase == Phase::Idle) Begin();
    if (_phase == Phase::Finished) return false;
    if (_cancelWanted) {
        Finish(std::string(kCancelledText));
        return false;
    }
    if (_pauseWanted) {
        // The transfers are stopped and saved once per pause; later steps only stay in the
        // driver's list. StopTransfers comes first, so the saved counts are final.
        if (!_pausedNow) {
            StopTransfers();
            SaveParts();
            _pausedNow = true;
            ReportProgress();
        }
        return true;
    }
    _pausedNow = false;
    if (_phase == Phase::Probing) HandleProbe();
    // Checked again instead of with an else, because HandleProbe may have just planned the parts;
    // their transfers then start in this same step.
    if (_phase == Phase::Running) {
        PollSegments();
        if (_phase == Phase::Finished) return false;
        // all_of is true for an empty list, so without the first test a download with no plan
        // would count as complete.
        const bool complete = !_segments.empty() &&
                              std::all_of(_segments.begin(), _segments.end(),
                                          [](const Segment& s) { return s.Complete(); });
        if (complete) {
            Finish(std::nullopt);
            return false;
        }
        StartSegments();
    }
    if (NowMs() - _lastSaveMs >= kSaveIntervalMs) SaveParts();
    ReportProgress();
    return _phase != Phase::Finished;
}

void SegmentedDownload::Begin() {
    {
        std::lock_guard lock(gPathsMutex);
        // On failure _ownsPath is still false, which makes Finish leave the file and its saved
        // parts to the download that is using them.
        if (!gPaths.insert(PathKey(_path)).second) {
            Finish("another download is writing " + _path);
            return;
        }
        _ownsPath = true;
    }
    _base = _settings.RangeDownload ? std::max<std::int64_t>(0, _settings.RangeLow) : 0;
    _speedMarkMs = NowMs();
    // Progress is first saved one interval after the start: a download
    // that ends sooner never writes its parts file.
    _lastSaveMs = _speedMarkMs;
    // Must come before anything below that empties the file, as the saved parts describe bytes
    // already in it.
    if (LoadParts()) {
        _phase = Phase::Running;
        return;
    }
    // Per file, the fewest calls: the folder is made only when the file
    // cannot be created without it, and saved progress is removed only
    // where there was some. A plain transfer makes the file itself when it
    // opens it (the same call creates and empties it).
    std::error_code ec;
    if (_partsOnDisk) fs::remove(PartsPath(_path), ec);
    _partsOnDisk = false;
    if (_settings.ChunkCount <= 1 && !_settings.RangeDownload) {
        // The first transfer will open the file with Truncate, and since one stream fills it from
        // its start, Finish need not correct its length.
        _createOnOpen = true;
        _sizeExact = true;
        Plan(-1, false);
        _phase = Phase::Running;
        return;
    }
    // Parts are written at offsets and keep the rest of the file, so old contents have to be
    // emptied here.
    if (!CreateEmptyFile()) {
        Finish("cannot create " + _path);
        return;
    }
    if (_settings.ChunkCount > 1) {
        StartProbe();
        return;
    }
    Plan(-1, false);
    _phase = Phase::Running;
}

bool SegmentedDownload::CreateEmptyFile() const {
    if (std::ofstream(_path, std::ios::binary | std::ios::trunc)) return true;
    const auto parent = fs::path(_path).parent_path();
    if (parent.empty()) return false;
    std::error_code ec;
    // The error is not looked at, because the second attempt to open the file shows whether the
    // folder is usable.
    fs::create_directories(parent, ec);
    return static_cast<bool>(std::ofstream(_path, std::ios::binary | std::ios::trunc));
}

// Settings shared by the probe and the parts. A timeout is raised to at least 1 ms because 0 has
// another meaning in RequestOptions: the library default for connecting, and no limit at all for
// stalls.
RequestOptions SegmentedDownload::BaseOptions() const {
    const auto& request = _settings.RequestConfiguration;
    RequestOptions options;
    options.url = _url;
    options.connectTimeout = std::chrono::milliseconds(std::max(1, request.Timeout));
    options.stallTimeout = std::chrono::milliseconds(std::max(1, request.Timeout));
    options.reuseConnection = request.KeepAlive;
    options.followRedirects = request.AllowAutoRedirect;
    if (!request.UserAgent.empty()) options.headers.push_back("User-Agent: " + request.UserAgent);
    if (!request.AutomaticDecompression) options.headers.push_back("Accept-Encoding: identity");
    options.maxBytes = engine::StorageLimits::DownloadMaxBytes();
    options.keepFreeBytes = engine::StorageLimits::FreeSpaceReserve();
    // A weak pointer, since the transfer holds these options and the download holds the transfer;
    // a shared one would keep both alive in a circle.
    options.onEnded = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Attention();
    };
    return options;
}

void SegmentedDownload::StartProbe() {
    RequestOptions options = BaseOptions();
    options.headOnly = true;
    options.sink = BodySink::None;
    _probe = _client.Start(options);
    _phase = Phase::Probing;
}

void SegmentedDownload::HandleProbe() {
    // A pause dropped the probe: ask again.
    if (!_probe.Valid()) {
        StartProbe();
        return;
    }
    if (!_probe.IsDone()) return;
    const int status = _probe.Status();
    if (_probe.Succeeded()) {
        _validator = _probe.Validator();
        const bool ranges = _probe.Header("accept-ranges").find("bytes") != std::string::npos;
        // Several parts need a validator as well as range support: without one, nothing would show
        // that the file changed between two parts, and pieces of different versions could be
        // joined.
        Plan(HeadLength(_probe), ranges && !_validator.empty());
    } else if (status >= 400 && status < 500 && !IsTransientStatus(status) && status != 405 && status != 501) {
        // A plain refusal such as 404 ends the download here. 405 only says that HEAD is not
        // allowed, and transient or transport failures may pass, so those go on to a normal GET.
        Finish("HTTP " + std::to_string(status));
        return;
    } else {
        Plan(-1, false);  // no usable answer to the probe: one plain transfer
    }
    _probe = HttpRequest();
    // Plan may already have ended the download over its size or the disk space, and that must not
    // be undone.
    if (_phase != Phase::Finished) _phase = Phase::Running;
}

SegmentedDownload::Segment SegmentedDownload::MakeSegment(std::int64_t first, std::int64_t last,
                                                        bool sized) const {
    Segment segment;
    segment.first = first;
    segment.last = last;
    segment.sized = sized;
    return segment;
}

// Replaces the parts. Raising _plan tells PollSegments that its references into the old list are
// dead. With an unknown total there is one part, open-ended unless RangeHigh bounds it.
void SegmentedDownload::Plan(std::int64_t total, bool rangesWork) {
    ++_plan;
    _segments.clear();
    _total = total;
    const bool rangeHigh = _settings.RangeDownload && _settings.RangeHigh > 0;
    if (total < 0) {
        _segments.push_back(MakeSegment(_base, rangeHigh ? _settings.RangeHigh : -1, rangeHigh));
        return;
    }
    std::int64_t last = total - 1;
    if (rangeHigh) last = std::min(last, _settings.RangeHigh);
    // The part made here has its last offset one below its first, so it covers zero bytes and
    // needs no transfer.
    if (last < _base) {
        // Nothing to fetch: an empty file or a range past its end.
        _segments.push_back(MakeSegment(_base, _base - 1, true));
        return;
    }
    const std::int64_t span = last - _base + 1;
    // Each check calls Finish itself when it fails, so the caller must look at the phase after
    // Plan.
    if (!CheckSizeLimit(span) || !CheckDiskSpace()) return;
    int chunks = 1;
    // Splitting needs working ranges and enough bytes. The clamp to span keeps every chunk at one
    // byte or more: 3 bytes with ChunkCount 8 give 3 chunks.
    if (rangesWork && span >= std::max<std::int64_t>(1, _settings.MinimumSizeOfChunking)) {
        chunks = static_cast<int>(std::clamp<std::int64_t>(_settings.ChunkCount, 1, span));
    }
    // The last chunk takes the remainder: 10 bytes from base 0 in 3 chunks give a size of 3 and
    // the parts 0-2, 3-5 and 6-9.
    const std::int64_t size = span / chunks;
    for (int i = 0; i < chunks; ++i) {
        const std::int64_t first = _base + size * i;
        const std::int64_t end = (i == chunks - 1) ? last : first + size - 1;
        _segments.push_back(MakeSegment(first, end, true));
    }
    if (_settings.ReserveStorageSpaceBeforeStartingDownload) {
        std::error_code ec;
        // A failure is ignored, since writing the parts extends the file anyway.
        fs::resize_file(_path, static_cast<std::uintmax_t>(span), ec);
    }
}

bool SegmentedDownload::CheckSizeLimit(std::int64_t fileLength) {
    const std::int64_t limit = engine::StorageLimits::DownloadMaxBytes();
    if (fileLength <= limit) return true;
    // Set before Finish, which reads it to remove the file instead of saving it for a later
    // resume.
    _limitFailure = true;
    Finish("the file is " + std::to_string(fileLength) + " bytes, more than the download limit of " +
           std::to_string(limit));
    return false;
}

// Before fetching, the whole file must fit with the reserve left free
// (while fetching, every write keeps the reserve as well).
bool SegmentedDownload::CheckDiskSpace() {
    if (!_settings.CheckDiskSizeBeforeDownload || _total < 0) return true;
    std::error_code ec;
    const auto present = fs::file_size(_path, ec);
    const std::int64_t have = ec ? 0 : static_cast<std::int64_t>(present);
    // Bytes already in the file take no new space: a total of 100 with 40 present needs 60. A
    // missing file counts as 0.
    const std::int64_t needed = std::max<std::int64_t>(0, _total - have);
    if (engine::StorageLimits::LeavesReserve(_path, needed)) return true;
    _limitFailure = true;
    Finish("not enough disk space for " + _path);
    return false;
}

// Fills the free slots in file order. One part runs at a time without ParallelDownload; with it,
// ParallelCount bounds them, or the number of parts when that is not positive. A part waiting for
// its retry time takes no slot.
void SegmentedDownload::StartSegments() {
    const int parts = static_cast<int>(_segments.size());
    int limit = 1;
    if (_settings.ParallelDownload) limit = _settings.ParallelCount > 0 ? _settings.ParallelCount : parts;
    int running = 0;
    for (const auto& s : _segments) running += s.running ? 1 : 0;
    const std::int64_t now = NowMs();
    for (auto& segment : _segments) {
        if (running >= limit) break;
        if (segment.running || segment.Complete() || segment.retryAtMs > now) continue;
        StartSegment(segment);
        ++running;
    }
}

void SegmentedDownload::StartSegment(Segment& segment) {
    RequestOptions options = BaseOptions();
    options.sink = BodySink::File;
    options.filePath = _path;
    // A retried or resumed part goes on after the bytes it has already written.
    const std::int64_t from = segment.first + segment.done;
    options.fileOffset = FileOffset(from);
    // True only when one request covers the file from its first byte to its end; it then goes out
    // without a range. A part that already has bytes starts past zero and so asks for a range.
    const bool wholeFile = from == 0 && (!segment.sized || (_total >= 0 && segment.last == _total - 1));
    // Truncate is used at most once, for the first transfer; a later retry has to keep what is in
    // the file.
    options.fileMode = _createOnOpen && wholeFile ? FileMode::Truncate : FileMode::AtOffset;
    _createOnOpen = false;
    if (!wholeFile) {
        options.rangeFrom = from;
        options.rangeTo = segment.sized ? segment.last : -1;
        // If the file changed, the server answers with the whole new one. The transfer reports
        // that as RangeIgnored, and OnSegmentEnded restarts the download.
        options.ifRange = _validator;
    }
    if (_settings.MaximumBytesPerSecond > 0 &&
        _settings.MaximumBytesPerSecond != std::numeric_limits<std::int64_t>::max()) {
        const int limit = _settings.ParallelDownload
                              ? (_settings.ParallelCount > 0 ? _settings.ParallelCount
                                                             : static_cast<int>(_segments.size()))
                              : 1;
        // The cap is shared evenly among the slots: 1000 with 4 slots gives 250 each. It is kept
        // at 1 or more because 0 would mean no cap.
        options.maxBytesPerSecond = std::max<std::int64_t>(1, _settings.MaximumBytesPerSecond / limit);
    }
    segment.request = _client.Start(options);
    segment.running = true;
}

void SegmentedDownload::PollSegments() {
    // A segment's end may restart the whole download, which replaces
    // `_segments`: walk by index and stop as soon as the plan changed.
    const std::uint64_t plan = _plan;
    for (std::size_t i = 0; i < _segments.size(); ++i) {
        Segment& segment = _segments[i];
        if (!segment.running) continue;
        if (_total < 0) {
            // The first answer of a plain transfer tells the length and the
            // validator; from here on the progress can be saved.
            const std::int64_t total = RemoteLength(segment.request);
            if (total >= 0) {
                _total = total;
                _validator = segment.request.Validator();
                // An open-ended part gets its end now, so a connection that closes early is seen
                // as incomplete and retried.
                if (!segment.sized) {
                    segment.last = _total - 1;
                    segment.sized = true;
                }
                // The transfer itself refuses a whole file that the disk
                // cannot take; only a part needs the whole file checked.
                const bool checkedByTransfer = _segments.size() == 1 && segment.first == _base && segment.done == 0;
                if (!CheckSizeLimit(_total - _base) || (!checkedByTransfer && !CheckDiskSpace())) return;
            }
        }
        if (segment.request.IsDone()) {
            OnSegmentEnded(segment);
            // After a Finish or a Restart the list may be replaced and this reference dead, so the
            // walk cannot go on.
            if (_phase != Phase::Running || plan != _plan) return;
        }
    }
}

// Evaluates one ended transfer: the part is complete, waits for a retry, or brings on a restart or
// the end of the download. The handle is moved out of the part first, so that Received and
// StopTransfers do not count its bytes a second time.
void SegmentedDownload::OnSegmentEnded(Segment& segment) {
    HttpRequest request = segment.request;
    segment.request = HttpRequest();
    segment.running = false;
    const std::int64_t written = request.WrittenBytes();
    // Written bytes count after a failure too; the next attempt asks only for what follows them.
    segment.done += written;
    const int status = request.Status();
    if (_validator.empty() && (status == 200 || status == 206)) _validator = request.Validator();
    ErrorKind kind = request.Kind();
    std::string error = request.Error();
    if (request.Succeeded()) {
        // The server never told a length, so the end of a successful answer is taken as the end of
        // the file.
        if (!segment.sized) {
            segment.last = segment.first + segment.done - 1;
            segment.sized = true;
            if (_total < 0) _total = segment.last + 1;
        }
        if (segment.Complete()) {
            segment.attempts = 0;
            return;
        }
        // A successful answer that is shorter than the part is treated like a broken connection,
        // so the rest is fetched by a retry.
        kind = ErrorKind::Receive;
        error = "the answer ended before the part was complete";
    }
    // Either the range was not honoured or it lies outside the file (416), so the bytes at hand
    // may not fit the server's present file.
    if (kind == ErrorKind::RangeIgnored || (kind == ErrorKind::HttpStatus && status == 416)) {
        Restart("the file changed on the server");
        return;
    }
    if (kind == ErrorKind::TooLarge || kind == ErrorKind::NoSpace) _limitFailure = true;
    const bool transient =
        IsTransientKind(kind) || (kind == ErrorKind::HttpStatus && IsTransientStatus(status));
    if (!transient) {
        Finish(error.empty() ? std::string(ErrorKindName(kind)) : error);
        return;
    }
    // New bytes clear the count, so only failures in a row without progress use up the retries.
    // With MaxTryAgainOnFailover at 2, two such failures are retried and the third ends the
    // download.
    if (written > 0) segment.attempts = 0;
    ++segment.attempts;
    if (segment.attempts > _settings.MaxTryAgainOnFailover) {
        Finish(error.empty() ? std::string(ErrorKindName(kind)) : error);
        return;
    }
    segment.retryAtMs = NowMs() + RetryDelayMs(_settings.Timeout, segment.attempts);
}

// Throws away everything fetched and plans anew. Any reference into _segments is dead afterwards,
// so a caller must return at once.
void SegmentedDownload::Restart(const std::string& why) {
    if (++_restarts > kMaxRestarts) {
        Finish(why);
        return;
    }
    // Transfers must stop before the file is emptied, or a late write would put old bytes into the
    // new file.
    StopTransfers();
    std::error_code ec;
    fs::resize_file(_path, 0, ec);
    fs::remove(PartsPath(_path), ec);
    _partsOnDisk = false;
    // The next requests must not carry the old version's validator.
    _validator.clear();
    _total = -1;
    _segments.clear();
    ++_plan;
    if (_settings.ChunkCount > 1) {
        StartProbe();
    } else {
        Plan(-1, false);
    }
}

// Aborts the probe and the running parts and keeps the bytes they wrote, so that they can continue
// later. The wait comes before WrittenBytes is read, since a transfer may still write until it has
// ended. It blocks the driver thread for up to 10 seconds per transfer.
void SegmentedDownload::StopTransfers() {
    if (_probe.Valid()) {
        _probe.Abort();
        _probe.Wait(std::chrono::seconds(10));
        _probe = HttpRequest();
    }
    for (auto& segment : _segments) {
        if (!segment.running) continue;
        segment.request.Abort();
        segment.request.Wait(std::chrono::seconds(10));
        segment.done += segment.request.WrittenBytes();
        segment.request = HttpRequest();
        segment.running = false;
    }
}

// Counts received bytes, including those not yet written to the file; SaveParts counts written
// ones instead, so the two can differ while parts run.
std::int64_t SegmentedDownload::Received() const {
    std::int64_t received = 0;
    for (const auto& segment : _segments) {
        received += segment.done;
        if (segment.running) received += segment.request.DownloadedBytes();
    }
    return received;
}

void SegmentedDownload::ReportProgress() {
    const std::int64_t received = Received();
    const std::int64_t now = NowMs();
    if (now - _speedMarkMs >= 500) {
        // Averages over at least 500 ms: 1000000 new bytes in 500 ms give 2000000 per second.
        // After a restart the received count drops and the result can be negative, which the max
        // below turns into 0.
        _speed = static_cast<double>(received - _speedMarkBytes) * 1000.0 / static_cast<double>(now - _speedMarkMs);
        _speedMarkMs = now;
        _speedMarkBytes = received;
    }
    std::int64_t total = -1;
    // One part without a known end makes the whole total unknown, reported as -1.
    if (!_segments.empty() && std::all_of(_segments.begin(), _segments.end(),
                                          [](const Segment& s) { return s.sized; })) {
        total = 0;
        for (const auto& s : _segments) total += s.Length();
    }
    std::vector<ProgressHandler> handlers;
    DownloadProgress progress{received, total, std::max(0.0, _speed)};
    {
        std::lock_guard lock(_mutex);
        _published = progress;
        // The new speed and total are published in any case, but handlers are called only when the
        // byte count changed.
        if (received == _lastReported) return;
        // Copied so that the handlers run without the mutex; one that calls Progress or adds a
        // handler would otherwise block itself.
        handlers = _progress;
    }
    _lastReported = received;
    for (auto& handler : handlers) {
        try {
            handler(progress);
        } catch (...) {
            // A handler's failure is its own; the download goes on.
        }
    }
}

void SegmentedDownload::Finish(std::optional<std::string> error) {
    if (_phase == Phase::Finished) return;
    // Comes before the file is resized, removed or saved, so that no transfer is writing to it
    // meanwhile.
    StopTransfers();
    _phase = Phase::Finished;
    std::error_code ec;
    if (!error) {
        std::int64_t length = 0;
        for (const auto& s : _segments) length += std::max<std::int64_t>(0, s.Length());
        // A file this run made empty and filled in order already has its length.
        if (!_sizeExact) fs::resize_file(_path, static_cast<std::uintmax_t>(length), ec);
        if (_partsOnDisk) fs::remove(PartsPath(_path), ec);
    } else if ((_settings.ClearPackageOnCompletionWithFailure || _limitFailure) && _ownsPath) {
        // A file refused for its size or the disk reserve is never resumed.
        fs::remove(_path, ec);
        fs::remove(PartsPath(_path), ec);
    } else if (_ownsPath) {
        // Has to run while _ownsPath is still true, because SaveParts does nothing for a finished
        // download without it.
        SaveParts();
    }
    // Given up before the completion handlers run, so a handler can start a new download to the
    // same path.
    if (_ownsPath) {
        std::lock_guard lock(gPathsMutex);
        gPaths.erase(PathKey(_path));
        _ownsPath = false;
    }
    // Brings the published progress to its final state before any completion handler can read it.
    ReportProgress();
    std::vector<CompletedHandler> handlers;
    {
        std::lock_guard lock(_mutex);
        _done = true;
        // Taking the list out means each handler is called once, without the mutex held. Clearing
        // the progress handlers also releases what they captured.
        handlers.swap(_completed);
        _progress.clear();
    }
    for (auto& handler : handlers) {
        try {
            handler(error);
        } catch (...) {
            // A handler's failure is its own.
        }
    }
}

// The saved parts: the address, the validator of the first answer, the
// file's length, the first remote offset, and one line per part with its
// first and last offsets and the bytes written. Written to a temporary file
// and renamed, so a crash leaves the old or the new state, never half.
void SegmentedDownload::SaveParts() {
    _lastSaveMs = NowMs();
    if (_phase == Phase::Finished && !_ownsPath) return;
    // Without a validator a later run could not tell whether the file is still the same, so such
    // progress is not saved.
    if (_total < 0 || _validator.empty() || _segments.empty()) return;
    std::ostringstream out;
    out << kPartsMagic << "\nurl " << _url << "\nvalidator " << _validator << "\ntotal " << _total
        << "\nbase " << _base << "\n";
    for (const auto& s : _segments) {
        std::int64_t done = s.done;
        // Only bytes already in the file may be claimed; received ones still in memory would be
        // missing after a crash.
        if (s.running) done += s.request.WrittenBytes();
        out << "seg " << s.first << " " << s.last << " " << done << "\n";
    }
    const std::string target = PartsPath(_path);
    const std::string temporary = target + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) return;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (!ec) _partsOnDisk = true;
}

// Restores an earlier run's parts. Nothing but _partsOnDisk changes unless the whole file passes,
// so after a false the caller can plan from the start.
bool SegmentedDownload::LoadParts() {
    std::ifstream in(PartsPath(_path), std::ios::binary);
    if (!in) return false;
    // Set even if the contents are refused below, so that Begin knows there is a stale file to
    // remove.
    _partsOnDisk = true;
    std::error_code ec;
    if (!fs::is_regular_file(_path, ec)) return false;
    std::string line;
    if (!std::getline(in, line) || line != kPartsMagic) return false;
    std::string url;
    std::string validator;
    std::int64_t total = -1;
    std::int64_t base = -1;
    std::vector<Segment> segments;
    while (std::getline(in, line)) {
        // Splits at the first blank only: "seg 0 99 40" gives the key "seg" and the value "0 99
        // 40", a part from 0 to 99 with 40 bytes written.
        const auto space = line.find(' ');
        if (space == std::string::npos) return false;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        try {
            if (key == "url") url = value;
            else if (key == "validator") validator = value;
            else if (key == "total") total = std::stoll(value);
            else if (key == "base") base = std::stoll(value);
            else if (key == "seg") {
                std::istringstream fields(value);
                Segment s;
                if (!(fields >> s.first >> s.last >> s.done)) return false;
                s.sized = true;
                segments.push_back(s);
            }
        } catch (...) {
            return false;
        }
    }
    // Saved parts count only for the same address and the same starting offset. The validator is
    // not compared here; it goes out with the next range request, and the server's answer shows
    // whether it still holds.
    if (url != _url || validator.empty() || total < 0 || base != _base || segments.empty()) return false;
    const auto fileSize = static_cast<std::int64_t>(fs::file_size(_path, ec));
    if (ec) return false;
    // Each part must begin right after the one before: 0-49 sets 50 as the next first offset, so a
    // part starting at 51 or at 40 is refused. A hole would never be fetched, and an overlap would
    // count bytes twice.
    std::int64_t expectedFirst = base;
    for (const auto& s : segments) {
        // Parts must tile the range in order, stay inside the file, and
        // claim no byte beyond what the file holds.
        if (s.first != expectedFirst || s.last < s.first - 1 || s.last >= total || s.done < 0 ||
            s.done > s.last - s.first + 1 || (s.done > 0 && s.first - base + s.done > fileSize)) {
            return false;
        }
        expectedFirst = s.last + 1;
    }
    _url = url;
    _validator = validator;
    _total = total;
    _segments = std::move(segments);
    return true;
}

}  // namespace citadel::http
