// One resumable download over one HTTP connection, read in measured steps
// on the single-file download thread (see DownLoadFile). A file already
// partly on disk is continued with a range request that carries the saved
// validator of the first answer ("If-Range"): a file that changed on the
// server comes back whole and the local file restarts from zero, so old and
// new bytes are never glued together. A failure is held for `_loadGap`
// steps before it is reported, and is forgotten when the file turns out to
// be complete.
//
// Every step, `Clear` and `Pause` run under `lockObj`, so a caller never
// meets a half-done step; after `Clear` returns the loader writes nothing
// more.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/http/HttpRequest.h"

namespace GameFramework {

class WebLoader {
public:
    using CompleteCallback = citadel::Callback<bool>;
    // (bytes present, the file's whole length); 64-bit, so files beyond
    // 2 GiB never wrap.
    using ProgressCallback = citadel::Callback<std::int64_t, std::int64_t>;
    using ErrorCallback = citadel::Callback<std::string>;

    WebLoader() = default;
    ~WebLoader();
    WebLoader(const WebLoader&) = delete;
    WebLoader& operator=(const WebLoader&) = delete;

    // Once per process: the most simultaneous connections per server
    // (values below 2 give 1). HTTPS certificates are always verified.
    static void InitWebRequest(int limitConnection);

    // Stores the address, target, completion callback and error delay; the
    // read buffer is `bufferSize` KiB. Starts at once when asked.
    void LoadAssets(const std::string& url, const std::string& savePath, CompleteCallback onComplete,
                    int bufferSize, int loadGap, bool immediatelyStart);
    // Makes the first request, once per loader.
    void StartLoad();
    bool IsStarted() const { return _isStart.load(); }
    // Steps until the loader is cleared, sleeping `readSleep` ms between
    // steps (at least 1 ms while there is nothing to do).
    void ThreadRun();
    void Step();
    // Forgets everything and closes the transfer; ThreadRun then returns.
    void Clear();
    // true closes the transfer; false reopens it from the file's length.
    void Pause(bool val);

    std::atomic<int> readSize{0x40000};
    std::atomic<int> MaxReadSize{0x40000};  // script-visible, read by nothing
    std::atomic<int> timeout{10000};        // ms: connect, and longest silence
    std::atomic<int> readSleep{300};        // ms between steps
    // Set before the download starts.
    ProgressCallback OnUpdateProcess;
    ErrorCallback OnUpdateError;

    std::string error() const;
    bool isDone() const { return _isDone.load(); }
    std::int64_t countLength() const { return _countLength.load(); }
    std::int64_t currentLength() const { return _currentLength.load(); }
    bool loading() const { return _loading.load(); }

private:
    void FPointDown();
    bool OpenTarget(std::int64_t& resumePoint);
    void AnswerHeaders(std::int64_t resumePoint);
    void Read();
    std::size_t ReadByLenth(std::size_t want);
    void Close();
    void AbortTransfer();
    void Fail(std::string text);
    void ReportProgress();
    void Finished();
    bool HasUri() const;

    static std::atomic<bool> _inited;

    mutable std::mutex lockObj;
    std::atomic<int> _waiting{0};  // callers waiting for lockObj
    std::string _uri;
    std::string _saveFile;
    CompleteCallback _onComplete;
    std::vector<char> _buffer;
    int _loadGap = 10;
    int _errorDelay = 0;
    std::string _error;
    bool _hasError = false;

    std::atomic<bool> _isDone{false};
    std::atomic<std::int64_t> _countLength{0};
    std::atomic<std::int64_t> _currentLength{0};
    std::atomic<bool> _loading{false};
    std::atomic<bool> _isStart{false};

    std::mutex _requestMutex;  // guards `_request` itself (not its use), for AbortTransfer
    citadel::http::HttpRequest _request;
    int _fd = -1;
    bool _claimed = false;
};

}  // namespace GameFramework
