// One HTTP transfer as the caller sees it: what to fetch (RequestOptions)
// and a handle to poll while the HTTP worker thread moves the bytes
// (HttpRequest). Every field behind the handle is written by the worker and
// read under a lock, so any thread may poll; completion is also signalled
// for threads that prefer to block (`Wait`).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::http {

// Where the response body goes.
enum class BodySink {
    None,    // discarded (HEAD-like probes, status checks)
    Memory,  // kept in the handle, read with `Body()`
    File,    // written into `RequestOptions::filePath` as it arrives
    Stream,  // held in a bounded buffer the caller drains with `ReadSome`;
             // the transfer pauses while the buffer is full (pull style)
};

// How a file sink treats the bytes already in the file.
enum class FileMode {
    Truncate,  // the file is emptied when the request starts
    Append,    // new bytes go after the existing ones (a resumed download)
    AtOffset,  // bytes go at `fileOffset` onwards, the rest of the file kept
               // (one segment of a file fetched over several connections)
};

// Why a transfer failed. `HttpStatus` is not a transport failure: the
// exchange worked and the server answered a status of 400 or above.
enum class ErrorKind {
    None,
    NameResolution,
    Connect,
    Timeout,
    Tls,
    Send,
    Receive,       // the connection broke or closed before the whole body
    Protocol,      // malformed answer, bad URL, unsupported scheme
    RangeIgnored,  // an AtOffset request was answered without its range
    TooLarge,      // the body (announced or received) went over `maxBytes` or `maxMemoryBody`
    NoSpace,       // writing on would leave less free disk than `keepFreeBytes`
    File,          // the target file could not be opened or written, or is busy
    HttpStatus,
    Aborted,
    Other,
};

// A short stable name for `kind` ("Timeout", "ConnectFailure", ...), used
// between "--" marks in the download failure texts.
std::string_view ErrorKindName(ErrorKind kind);

// A URL-encoded form body ("a=1&b=x%20y"): names and values percent-encoded
// as forms are (letters, digits and -._~ kept, blanks as "+"), in order.
std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

struct RequestOptions {
    std::string url;
    // Only the headers are wanted (HEAD).
    bool headOnly = false;
    // A POST with this body (and `postContentType`) instead of a GET. The
    // body is copied into the request; it crosses to the worker with it.
    std::optional<std::string> postBody;
    std::string postContentType = "application/x-www-form-urlencoded";
    // Extra request headers, each "Name: value".
    std::vector<std::string> headers;

    // A byte range: `rangeFrom` to `rangeTo` inclusive; `rangeTo` < 0 means
    // to the end of the file.
    std::optional<std::int64_t> rangeFrom;
    std::int64_t rangeTo = -1;
    // Sent as "If-Range" with a range: an ETag or a Last-Modified date of an
    // earlier answer. A server whose file changed then answers 200 with the
    // whole new file instead of a slice of it.
    std::string ifRange;

    BodySink sink = BodySink::Memory;
    std::string filePath;
    FileMode fileMode = FileMode::Truncate;
    std::int64_t fileOffset = 0;
    // The largest memory body accepted; more fails with `TooLarge`.
    std::size_t maxMemoryBody = std::size_t{64} << 20;
    // The most bytes the answer may bring (0: no limit). For a file sink it
    // bounds the file: no byte is written at or past this offset. An answer
    // whose Content-Length already passes it fails with `TooLarge` before
    // its body; a body that passes it is cut there and fails the same way.
    std::int64_t maxBytes = 0;
    // A file sink leaves this many bytes free on the target's file system
    // (0: no reserve): an announced length that would not fit, or a write
    // that would eat into it, fails with `NoSpace`.
    std::int64_t keepFreeBytes = 0;
    // The buffer of a Stream sink; the server is not read while it is full.
    std::size_t streamBufferBytes = std::size_t{1} << 20;

    // Time allowed to connect (0: the library default of 300 s).
    std::chrono::milliseconds connectTimeout{10000};
    // The transfer fails with `Timeout` when no byte arrives for this long
    // (0: never). Measured on the process clock (engine::Clock).
    std::chrono::milliseconds stallTimeout{0};
    // The whole transfer must end within this (0: no limit).
    std::chrono::milliseconds totalTimeout{0};
    // Reuse a kept-alive connection to the same server, and keep this one.
    bool reuseConnection = true;
    bool followRedirects = true;
    // Caps the receiving speed in bytes per second (0: no cap).
    std::int64_t maxBytesPerSecond = 0;
    // Called on the worker thread right after the transfer ended, to wake a
    // thread that waits for several transfers. It must only signal: no
    // blocking, no work, no exception. Not called for a request that
    // `HttpClient::Start` hands back already failed.
    std::function<void()> onEnded;
    // Called on the worker thread after body bytes were taken in, with the
    // bytes received so far and the answer's length (-1 when not known).
    // The same rules as `onEnded` apply.
    std::function<void(std::int64_t received, std::int64_t expected)> onProgress;
};

namespace detail {
struct RequestState;
}

// A handle to one transfer; copies share it. A default handle refers to no
// transfer and reads as done and failed. Dropping every handle does not stop
// the transfer: `Abort` does, or the client's destruction.
class HttpRequest {
public:
    HttpRequest() = default;

    bool Valid() const { return _state != nullptr; }

    // The transfer has ended: succeeded, failed or aborted.
    bool IsDone() const;
    // Ended with a whole 2xx answer (for a file sink: all of it written).
    bool Succeeded() const;
    // Why it failed (`None` while running or after success).
    ErrorKind Kind() const;
    // A readable failure text ("" while running or after success). For
    // `HttpStatus` it is "HTTP <status>".
    std::string Error() const;

    // The status of the final answer; 0 before the headers arrived or when
    // no answer came.
    int Status() const;
    // The final answer's headers, names in lower case. Empty before they
    // arrived.
    std::map<std::string, std::string> Headers() const;
    // One header of the final answer by case-insensitive name, or "".
    std::string Header(std::string_view name) const;

    // What a later range request of the same file should carry in
    // "If-Range": the final answer's strong ETag, else its Last-Modified
    // date; "" when it has neither (a weak ETag may not be used for ranges).
    std::string Validator() const;

    // Body bytes received of the final answer.
    std::int64_t DownloadedBytes() const;
    // Of those, the bytes a file sink has written to its file (a file sink
    // gathers received bytes briefly and writes them in large pieces); what
    // saved progress may claim. The same as DownloadedBytes for other sinks.
    std::int64_t WrittenBytes() const;
    // The final answer's body length (Content-Length), -1 when not known.
    std::int64_t ContentLength() const;
    // DownloadedBytes / ContentLength in [0, 1]; 1 once succeeded, 0 while
    // the length is unknown.
    double Progress() const;
    // For an Append file sink answered 200 to its range: the old bytes were
    // dropped and the file restarted from zero.
    bool RestartedFromZero() const;

    // The memory body so far (the whole body once done).
    std::string Body() const;

    // Stream sink: waits up to `timeout` (real time) for body bytes and moves
    // at most `max` of them into `out`. Returns the count; 0 means the body
    // ended, the transfer failed, or nothing came in time (tell them apart
    // with `IsDone`, `Kind` and `StreamEnded`).
    std::size_t ReadSome(char* out, std::size_t max, std::chrono::milliseconds timeout);
    // Stream sink: the transfer is done and every buffered byte was read.
    bool StreamEnded() const;
    // Waits up to `timeout` until the final answer's headers arrived or the
    // transfer ended. Returns whether either happened.
    bool WaitHeaders(std::chrono::milliseconds timeout) const;

    // Asks the worker to stop the transfer; it ends as `Aborted` (unless it
    // ended first). Returns at once; `Wait` to be sure it has stopped
    // writing. Harmless on an ended or default handle.
    void Abort();

    // Blocks until the transfer ends or `timeout` passes (real time).
    // Returns `IsDone()`. Meant for worker threads and tests; the main
    // thread polls instead.
    bool Wait(std::chrono::milliseconds timeout) const;

private:
    friend class HttpClient;
    explicit HttpRequest(std::shared_ptr<detail::RequestState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::RequestState> _state;
};

}  // namespace citadel::http
