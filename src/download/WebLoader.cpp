/*
 * Downloads one file over HTTP in short steps that append to the part already on disk. `StartLoad`
 * or `Pause(false)` runs `FPointDown`, which claims and opens the file, sends the request and lets
 * `AnswerHeaders` settle the start offset and expected length. `Step` then moves one burst from
 * the request through `_buffer` to the file, or deals with a held failure, until `_isDone` leads
 * to `Finished`. The opening, reading and closing helpers expect `lockObj` to be held already;
 * `_requestMutex` covers just the request handle, so `AbortTransfer` can reach it while a step
 * holds `lockObj`.
 */
#include "download/WebLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "diagnostics/Logger.h"
#include "download/detail/FileClaims.h"
#include "download/detail/HttpText.h"
#include "platform/engine/Clock.h"
#include "platform/engine/StorageLimits.h"
#include "platform/http/HttpClient.h"

namespace GameFramework {

namespace {

namespace fs = std::filesystem;
using citadel::http::BodySink;
using citadel::http::ErrorKind;
using citadel::http::HttpClient;
using citadel::http::RequestOptions;

constexpr int kMaxReadsPerBurst = 17;
constexpr auto kLongRead = std::chrono::milliseconds(30);

}  // namespace

std::atomic<bool> WebLoader::_inited{false};

// `ThreadRun` must have returned before destruction: `Clear` ends its loop but does not wait for
// it, and the loop still locks `lockObj` to look at `_uri`.
WebLoader::~WebLoader() { Clear(); }

void WebLoader::InitWebRequest(int limitConnection) {
    _inited = true;
    HttpClient::Shared().SetMaxConnectionsPerHost(limitConnection < 2 ? 1 : limitConnection);
}

void WebLoader::LoadAssets(const std::string& url, const std::string& savePath, CompleteCallback onComplete,
                           int bufferSize, int loadGap, bool immediatelyStart) {
    if (!_inited) InitWebRequest(5);
    {
        std::lock_guard lock(lockObj);
        _uri = url;
        _saveFile = savePath;
        _onComplete = std::move(onComplete);
        _loadGap = loadGap;
        // 64 gives 65536 bytes; zero or less gives 1 KiB, because an empty buffer would make
        // `Read` ask for 0 bytes and take the empty result as a failure.
        const std::size_t kib = bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 1;
        _buffer.assign(kib * 1024, '\0');
    }
    // Outside the block above, since `StartLoad` takes `lockObj` itself and the mutex is not
    // recursive.
    if (immediatelyStart && !_isStart) StartLoad();
}

void WebLoader::StartLoad() {
    // The exchange lets one caller through even when two race; `Clear` does not reset the flag.
    if (_isStart.exchange(true)) return;
    std::lock_guard lock(lockObj);
    FPointDown();
}

bool WebLoader::HasUri() const {
    std::lock_guard lock(lockObj);
    return !_uri.empty();
}

void WebLoader::ThreadRun() {
    while (HasUri()) {
        // A caller waiting for the lock (Clear, Pause) goes first: a step
        // loop without sleep would otherwise take the lock back at once.
        if (_waiting > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        Step();
        const int pause = readSleep.load();
        // Nothing to do once finished or failed: never spin.
        const int idle = _loading ? pause : std::max(pause, 1);
        // With `readSleep` 0 a running download steps without sleeping, while an idle loader still
        // sleeps 1 ms.
        if (idle > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idle));
    }
}

std::string WebLoader::error() const {
    std::lock_guard lock(lockObj);
    return _error;
}

// `_loading` stays true so that later steps reach the error branch in `Step`. `text` is built
// before the call, so an `errno` in it is read before `Close` can change it.
void WebLoader::Fail(std::string text) {
    Close();
    _error = std::move(text);
    _hasError = true;
}

void WebLoader::ReportProgress() { OnUpdateProcess(_currentLength.load(), _countLength.load()); }

bool WebLoader::OpenTarget(std::int64_t& resumePoint) {
    if (!detail::ClaimFile(_saveFile)) {
        Fail(detail::FailureText("--create--", "another download is writing " + _saveFile));
        return false;
    }
    // Set only after the claim succeeds, so the `Close` inside `Fail` never releases a claim that
    // belongs to another download.
    _claimed = true;
    std::error_code ec;
    const auto parent = fs::path(_saveFile).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // No O_TRUNC: the bytes already there are the resume point. A directory that could not be
    // created shows up here as a failed open.
    _fd = ::open(_saveFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat info {};
    if (_fd < 0 || ::fstat(_fd, &info) != 0) {
        Fail(detail::FailureText("--create--", std::strerror(errno)));
        return false;
    }
    resumePoint = info.st_size;
    return true;
}

void WebLoader::FPointDown() {
    _isDone = false;
    _error.clear();
    _hasError = false;
    _currentLength = 0;
    _loading = true;
    std::int64_t resumePoint = 0;
    if (!OpenTarget(resumePoint)) return;

    RequestOptions options;
    options.url = _uri;
    options.sink = BodySink::Stream;
    options.connectTimeout = std::chrono::milliseconds(std::max(1, timeout.load()));
    options.stallTimeout = options.connectTimeout;
    options.reuseConnection = false;
    // At least 1 MiB: a 64 KiB read buffer still gets 1048576 bytes, a 2048 KiB one gets 2 MiB.
    options.streamBufferBytes = std::max<std::size_t>(_buffer.size(), std::size_t{1} << 20);
    detail::ApplyDownloadLimits(options);
    if (resumePoint > 0) {
        options.rangeFrom = resumePoint;
        options.ifRange = detail::ReadValidator(_saveFile);
    }
    {
        std::lock_guard lock(_requestMutex);
        _request = HttpClient::Shared().Start(options);
    }
    // Waits a second longer than the connect time-out. The second test catches a request that
    // ended without any HTTP status; a failure that has a status goes on to `AnswerHeaders`.
    if (!_request.WaitHeaders(options.connectTimeout + std::chrono::seconds(1)) ||
        (_request.IsDone() && !_request.Succeeded() && _request.Status() == 0)) {
        if (!_request.IsDone()) {
            Fail(detail::FailureText("--Timeout--", "no answer in " + std::to_string(timeout.load()) + " ms"));
        } else if (_request.Kind() == ErrorKind::File || _request.Kind() == ErrorKind::Other) {
            Fail(detail::FailureText("--GetResponse--", _request.Error()));
        } else {
            Fail(detail::TransferFailureText(_request));
        }
        return;
    }
    AnswerHeaders(resumePoint);
}

void WebLoader::AnswerHeaders(std::int64_t resumePoint) {
    const int status = _request.Status();
    if (status >= 400) {
        // The range request found nothing left to send, so the file on disk counts as whole.
        // `Finished` runs here, not in `Step`, so the completion callback can fire before
        // `StartLoad` returns; it clears `_loading`, which keeps `Step` from reporting twice.
        if (detail::IsCompleteRangeAnswer(_request, resumePoint)) {
            _isDone = true;
            _countLength = resumePoint;
            _currentLength = resumePoint;
            Close();
            Finished();
            return;
        }
        Fail(detail::FailureText("--ProtocolError--", "HTTP " + std::to_string(status)));
        return;
    }
    std::int64_t length = _request.ContentLength();
    if (resumePoint > 0 && status == 200) {
        // The server sent the whole file (it ignores ranges, or the file
        // changed): start again from zero rather than append it.
        if (::ftruncate(_fd, 0) != 0) {
            Fail(detail::FailureText("--GetResponseStream--", std::strerror(errno)));
            return;
        }
        resumePoint = 0;
    }
    const bool badStatus = status != 200 && status != 206;
    // With 500 bytes on disk the header must begin with "bytes 500-"; any other start would put
    // the data at the wrong offset.
    const bool wrongRange = status == 206 && _request.Header("content-range").find(
                                                 "bytes " + std::to_string(resumePoint) + "-") != 0;
    const std::int64_t limit = citadel::engine::StorageLimits::DownloadMaxBytes();
    // A length above the limit decides the test by itself, before the sum is formed.
    const bool tooLarge = length > limit || length + resumePoint > limit;
    if (badStatus || wrongRange || length < 0 || tooLarge) {
        Close();
        // `Close` comes first so the descriptor is gone before the file is removed; the second
        // `Close`, inside `Fail`, then finds nothing left to do.
        detail::RemovePartialDownload(_saveFile);
        const std::string text = "--ContentLength=" + std::to_string(length) + ",fileLen=" + std::to_string(resumePoint);
        Fail(tooLarge ? detail::FailureText(text, "more than the download limit of " + std::to_string(limit) + " bytes")
                      : text);
        return;
    }
    if (status == 200) detail::WriteValidator(_saveFile, _request.Validator());
    // The length covers only this answer: 500 bytes on disk and a 206 with 1500 give 2000 in all,
    // starting at 500. After a 200 the start is 0.
    _countLength = length + resumePoint;
    _currentLength = resumePoint;
    ReportProgress();
}

// Gathers up to `want` bytes in at most 17 reads, stopping at an empty or slow one. A slow first
// read ends the burst, so it lasts about the time-out or 17 × 30 = 510 ms, whichever is longer.
std::size_t WebLoader::ReadByLenth(std::size_t want) {
    std::size_t got = 0;
    const auto& clock = citadel::engine::Clock::Get();
    const auto wait = std::chrono::milliseconds(std::max(1, timeout.load()));
    for (int reads = 0; reads < kMaxReadsPerBurst && got < want; ++reads) {
        const auto began = clock.Now();
        // Only the first read may wait the whole time-out; a later one that
        // would take longer than a long read ends the burst anyway.
        const auto limit = reads == 0 ? wait : std::chrono::milliseconds(kLongRead);
        const std::size_t n = _request.ReadSome(_buffer.data() + got, want - got, limit);
        got += n;
        if (n == 0 || clock.Now() - began > kLongRead) break;
    }
    return got;
}

void WebLoader::Read() {
    const std::int64_t count = _countLength;
    const std::int64_t current = _currentLength;
    // Also completes an empty file (0 of 0) without reading.
    if (current >= count) {
        _isDone = true;
        return;
    }
    const auto remaining = static_cast<std::uint64_t>(count - current);
    std::size_t want = std::min<std::size_t>(_buffer.size(), static_cast<std::size_t>(std::max(1, readSize.load())));
    // Never reads past the expected end: with 10000 bytes left and a 64 KiB buffer, `want` is
    // 10000.
    if (remaining < want) want = static_cast<std::size_t>(remaining);
    const std::size_t got = ReadByLenth(want);
    if (got == 0) {
        // A request still running has merely been silent too long; one that ended without a
        // time-out lost its connection or stopped short.
        const bool timedOut = !_request.IsDone() || _request.Kind() == ErrorKind::Timeout;
        const std::string detail = _request.IsDone() ? _request.Error() : "no data in " + std::to_string(timeout.load()) + " ms";
        Fail(detail::FailureText(timedOut ? "--Timeout--" : "--WebException--",
                                 detail.empty() ? "the answer ended early" : detail));
        return;
    }
    if (!citadel::engine::StorageLimits::LeavesReserve(_saveFile, static_cast<std::int64_t>(got))) {
        Close();
        detail::RemovePartialDownload(_saveFile);
        Fail(detail::FailureText("--read--", "not enough free disk space: the reserve of " +
                                                 std::to_string(citadel::engine::StorageLimits::FreeSpaceReserve()) +
                                                 " bytes stays free"));
        return;
    }
    std::size_t written = 0;
    while (written < got) {
        // The explicit offset makes seeking after a reopen unnecessary. If 4096 of 8192 bytes are
        // written, the next round continues at `current` + 4096.
        const ssize_t put = ::pwrite(_fd, _buffer.data() + written, got - written,
                                     static_cast<off_t>(current + static_cast<std::int64_t>(written)));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            Fail(detail::FailureText("--read--", std::strerror(errno)));
            return;
        }
        written += static_cast<std::size_t>(put);
    }
    // Advanced only once the whole burst is on disk, so a failed write is never counted as
    // progress.
    _currentLength = current + static_cast<std::int64_t>(got);
    ReportProgress();
    if (_currentLength >= count) _isDone = true;
}

// Callers run `Close` first, so the callback meets a closed, released file. It runs under
// `lockObj`, so it must not call back into methods that take that lock.
void WebLoader::Finished() {
    detail::RemoveValidator(_saveFile);
    _onComplete(true);
    _loading = false;
}

void WebLoader::Step() {
    std::lock_guard lock(lockObj);
    if (!_loading) return;
    if (_hasError) {
        std::error_code ec;
        const auto size = fs::is_regular_file(_saveFile, ec) ? static_cast<std::int64_t>(fs::file_size(_saveFile, ec)) : 0;
        if (!ec && size > 0 && size == _countLength) {
            _hasError = false;
            _error.clear();
            _isDone = true;
        } else {
            // With `_loadGap` 10, ten steps raise the counter from 0 to 10 and the eleventh
            // reports the error, first to `OnUpdateError`, then as completion with false.
            if (_errorDelay >= _loadGap) {
                _errorDelay = 0;
                OnUpdateError(_error);
                Close();
                if (_onComplete) {
                    _error.clear();
                    _hasError = false;
                    _onComplete(false);
                    _loading = false;
                }
            } else {
                ++_errorDelay;
            }
            return;
        }
    }
    if (!_isDone) Read();
    if (_isDone) {
        Close();
        Finished();
    }
}

void WebLoader::Pause(bool val) {
    ++_waiting;
    // Before taking `lockObj`, which a step blocked on the network would hold until its time-out.
    // Any failure this abort causes is wiped by `FPointDown` on resuming.
    if (val) AbortTransfer();
    std::unique_lock lock(lockObj);
    --_waiting;
    // Nothing to do when already in the wanted state, or when `Clear` has emptied the address.
    if (_loading == !val || _uri.empty()) return;
    _loading = !val;
    Close();
    if (!val) FPointDown();
}

void WebLoader::Clear() {
    ++_waiting;
    AbortTransfer();
    std::unique_lock lock(lockObj);
    --_waiting;
    // Must precede clearing `_saveFile`, which `Close` needs to release the claim.
    Close();
    _error.clear();
    _hasError = false;
    _onComplete = nullptr;
    OnUpdateProcess = nullptr;
    OnUpdateError = nullptr;
    _buffer.clear();
    _buffer.shrink_to_fit();
    _uri.clear();
    _saveFile.clear();
    _loading = false;
}

// Stops the transfer from outside the step lock, so a step blocked on the
// answer or on body bytes returns at once instead of after its time-out.
void WebLoader::AbortTransfer() {
    citadel::http::HttpRequest request;
    {
        std::lock_guard lock(_requestMutex);
        request = _request;
    }
    request.Abort();
}

// Each part is guarded by its own state, so repeated calls are harmless. The request is stopped
// before the descriptor is closed and the claim given up, so the next owner of the path does not
// meet this transfer.
void WebLoader::Close() {
    try {
        if (_request.Valid()) {
            _request.Abort();
            _request.Wait(std::chrono::seconds(5));
            std::lock_guard lock(_requestMutex);
            _request = citadel::http::HttpRequest();
        }
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
        if (_claimed) {
            detail::ReleaseFile(_saveFile);
            _claimed = false;
        }
    } catch (const std::exception& e) {
        Logger::LogError("WebLoader.Clear,msg={0}", e.what());
    }
}

}  // namespace GameFramework
