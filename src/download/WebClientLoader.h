// A one-shot asynchronous download by the HTTP client, continuing a partly
// written file with a range request (appending) that carries the saved
// validator; a changed file restarts from zero. Its callbacks run on the
// HTTP worker thread and only store results. `Clear` detaches them and
// stops the transfer, waiting until it writes no more.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Callback.h"
#include "platform/http/HttpRequest.h"

namespace GameFramework {

class WebClientLoader : public std::enable_shared_from_this<WebClientLoader> {
public:
    using CompleteCallback = citadel::Callback<bool>;
    using ProgressCallback = citadel::Callback<std::int64_t, std::int64_t>;
    using ErrorCallback = citadel::Callback<std::string>;

    static std::shared_ptr<WebClientLoader> Create() { return std::shared_ptr<WebClientLoader>(new WebClientLoader()); }
    ~WebClientLoader();

    void LoadAssets(const std::string& url, const std::string& savePath, bool immediatelyStart);
    // Starts the transfer, once.
    void StartLoad();
    void ThreadRun() { StartLoad(); }
    void Pause(bool) {}
    void Clear();

    // Set before StartLoad.
    void SetCallbacks(CompleteCallback onComplete, ProgressCallback onProgress, ErrorCallback onError);

    std::string error() const;
    bool isDone() const { return _isDone.load(); }

private:
    WebClientLoader() = default;
    void OnEnded();
    void OnDownEnd(bool success, const std::string& errStr);
    void Release();

    mutable std::mutex _mutex;  // guards the callbacks, `error` and the claim
    std::string _uri;
    std::string _saveFile;
    CompleteCallback _onComplete;
    ProgressCallback _onProgress;
    ErrorCallback _onError;
    std::string _error;
    bool _ended = false;
    bool _claimed = false;
    std::int64_t _resumePoint = 0;
    std::atomic<bool> _isDone{false};
    std::atomic<bool> _isStart{false};
    citadel::http::HttpRequest _request;
};

}  // namespace GameFramework
