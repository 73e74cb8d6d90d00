/*
 * Downloads one URL into a file, continuing from the bytes already on disk. LoadAssets stores the
 * addresses, StartLoad claims the file and starts the request, and OnEnded sorts the outcome when
 * the transfer ends. Every ending passes through OnDownEnd, which reports once and gives the claim
 * back. The loader must be owned by a shared_ptr, because the request's callbacks reach it through
 * a weak pointer and do nothing without one.
 */
#include "download/WebClientLoader.h"

#include <filesystem>

#include "download/WebLoader.h"
#include "download/detail/FileClaims.h"
#include "download/detail/HttpText.h"
#include "platform/http/HttpClient.h"

namespace GameFramework {

namespace {
namespace fs = std::filesystem;
using citadel::http::BodySink;
using citadel::http::ErrorKind;
using citadel::http::FileMode;
}  // namespace

WebClientLoader::~WebClientLoader() { Clear(); }

void WebClientLoader::LoadAssets(const std::string& url, const std::string& savePath, bool immediatelyStart) {
    WebLoader::InitWebRequest(5);
    {
        std::lock_guard lock(_mutex);
        _uri = url;
        _saveFile = savePath;
    }
    if (immediatelyStart) StartLoad();
}

// Set these before StartLoad: a refused file claim reports its error before that call returns.
void WebClientLoader::SetCallbacks(CompleteCallback onComplete, ProgressCallback onProgress, ErrorCallback onError) {
    std::lock_guard lock(_mutex);
    _onComplete = std::move(onComplete);
    _onProgress = std::move(onProgress);
    _onError = std::move(onError);
}

std::string WebClientLoader::error() const {
    std::lock_guard lock(_mutex);
    return _error;
}

void WebClientLoader::StartLoad() {
    // The atomic exchange lets one caller through; a repeated call, even from another thread,
    // returns here.
    if (_isStart.exchange(true)) return;
    std::string uri;
    std::string saveFile;
    {
        std::lock_guard lock(_mutex);
        uri = _uri;
        saveFile = _saveFile;
        if (!detail::ClaimFile(saveFile)) {
            _error = "another download is writing " + saveFile;
        } else {
            // Records ownership, so a loader that was refused never releases the claim of the one
            // that is writing.
            _claimed = true;
        }
    }
    if (!_claimed) {
        OnDownEnd(false, detail::FailureText("--create--", "another download is writing " + saveFile));
        return;
    }
    std::error_code ec;
    // A partial file of 4096 bytes makes the request start at byte 4096 and append; a missing file
    // gives 0 and a plain request.
    _resumePoint = fs::is_regular_file(saveFile, ec) ? static_cast<std::int64_t>(fs::file_size(saveFile, ec)) : 0;
    // On an error file_size returns the largest unsigned value, which the cast would turn into -1.
    if (ec) _resumePoint = 0;

    citadel::http::RequestOptions options;
    options.url = uri;
    options.sink = BodySink::File;
    options.filePath = saveFile;
    options.fileMode = FileMode::Append;
    options.stallTimeout = std::chrono::seconds(30);
    detail::ApplyDownloadLimits(options);
    if (_resumePoint > 0) {
        options.rangeFrom = _resumePoint;
        // Makes the range conditional on the validator that OnEnded stored when a whole answer
        // broke off, so old and new content are not joined.
        options.ifRange = detail::ReadValidator(saveFile);
    }
    std::weak_ptr<WebClientLoader> weak = weak_from_this();
    options.onProgress = [weak](std::int64_t received, std::int64_t expected) {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->_mutex);
            self->_onProgress(received, expected);
        }
    };
    options.onEnded = [weak] {
        if (auto self = weak.lock()) self->OnEnded();
    };
    // The transfer may end on the HTTP thread before Start returns here;
    // holding the lock until the request is stored keeps OnEnded from
    // reading it before then.
    citadel::http::HttpRequest request;
    {
        std::lock_guard lock(_mutex);
        request = citadel::http::HttpClient::Shared().Start(options);
        _request = request;
    }
    // A request that could not start never calls onEnded.
    if (request.IsDone() && request.Status() == 0 && request.Kind() == ErrorKind::File) {
        OnDownEnd(false, detail::FailureText("--create--", request.Error()));
    }
}

void WebClientLoader::OnEnded() {
    citadel::http::HttpRequest request;
    std::string saveFile;
    {
        std::lock_guard lock(_mutex);
        request = _request;
        saveFile = _saveFile;
    }
    if (request.Succeeded()) {
        detail::RemoveValidator(saveFile);
        OnDownEnd(true, {});
        return;
    }
    if (request.Kind() == ErrorKind::HttpStatus) {
        // When the file already holds all 4096 of 4096 bytes, a range from byte 4096 has nothing
        // left to send and HTTP answers with an error status, 416, although the download is
        // complete.
        if (detail::IsCompleteRangeAnswer(request, _resumePoint)) {
            detail::RemoveValidator(saveFile);
            OnDownEnd(true, {});
            return;
        }
        OnDownEnd(false, detail::FailureText("--ProtocolError--", "HTTP " + std::to_string(request.Status())));
        return;
    }
    if (detail::IsLimitFailure(request)) {
        detail::RemovePartialDownload(saveFile);
        OnDownEnd(false, detail::TransferFailureText(request));
        return;
    }
    // Keep what arrived of a whole answer, with its validator, for a resume.
    if (request.Status() == 200) detail::WriteValidator(saveFile, request.Validator());
    OnDownEnd(false, detail::TransferFailureText(request));
}

void WebClientLoader::OnDownEnd(bool success, const std::string& errStr) {
    std::lock_guard lock(_mutex);
    // StartLoad and OnEnded can both arrive here; the first outcome wins.
    if (_ended) return;
    _ended = true;
    _error = errStr;
    _isDone = true;
    // Released before the callbacks, so one of them may already start another loader on the same
    // file.
    if (_claimed) {
        detail::ReleaseFile(_saveFile);
        _claimed = false;
    }
    if (!errStr.empty()) {
        _onError(errStr);
    } else {
        _onComplete(success);
    }
}

void WebClientLoader::Clear() {
    citadel::http::HttpRequest request;
    {
        std::lock_guard lock(_mutex);
        // Dropped before the abort, so the ending it causes is not reported to them. The lock is
        // then let go, because OnEnded needs it while Wait blocks for up to 5 seconds.
        _onComplete = nullptr;
        _onProgress = nullptr;
        _onError = nullptr;
        request = _request;
    }
    // Stop the transfer and wait until it no longer writes, so a new
    // download of the same file never meets this one.
    request.Abort();
    request.Wait(std::chrono::seconds(5));
    std::lock_guard lock(_mutex);
    // Still set when OnDownEnd has not run, as in the destructor, where the weak pointer no longer
    // locks and OnEnded is skipped.
    if (_claimed) {
        detail::ReleaseFile(_saveFile);
        _claimed = false;
    }
}

}  // namespace GameFramework
