// The shared state behind an HttpRequest handle. The fields under `mutex`
// are what callers read; the worker-only fields are touched by the worker
// thread alone (and by HttpClient::Start before the worker sees the state).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Clock.h"
#include "platform/http/HttpRequest.h"

typedef void CURL;
struct curl_slist;

namespace citadel::http::detail {

class Worker;

struct RequestState {
    RequestOptions options;

    // Published to callers.
    mutable std::mutex mutex;
    std::condition_variable changed;  // headers, body bytes or the end
    bool done = false;
    ErrorKind kind = ErrorKind::None;
    std::string error;
    int status = 0;
    std::map<std::string, std::string> headers;
    std::int64_t downloaded = 0;
    std::int64_t written = 0;  // file sink: of `downloaded`, the bytes in the file
    std::int64_t contentLength = -1;
    bool restarted = false;
    bool headersArrived = false;
    std::string body;
    std::size_t streamRead = 0;  // bytes of `body` already handed out
    bool streamPaused = false;   // the worker returned a pause to libcurl
    bool unpauseQueued = false;

    std::atomic<bool> abortRequested{false};
    std::weak_ptr<Worker> worker;

    // Worker only.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    int fd = -1;
    std::string busyKey;
    bool exclusiveFile = false;
    std::int64_t writePos = 0;         // where the next flushed byte lands
    std::string pending;               // file sink: body bytes received, not yet written
    std::size_t pendingLimit = 0;      // flushed when this full
    engine::Clock::TimePoint pendingSince{};
    std::int64_t spaceCheckedAt = -1;  // file position of the last free-space check
    bool bodyStarted = false;
    bool writeBody = false;
    int parsingStatus = 0;
    std::map<std::string, std::string> parsingHeaders;
    ErrorKind localKind = ErrorKind::None;
    std::string localError;
    engine::Clock::TimePoint lastActivity{};
    char curlError[256] = {};

    ~RequestState();
};

}  // namespace citadel::http::detail
