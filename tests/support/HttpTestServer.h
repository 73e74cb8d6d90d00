// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port,
// started by the constructor and stopped by `Stop` or the destructor.
//
// It serves in-memory entries (`Put`) and, behind them, the files of a
// folder (`ServeFolder`). Every answer carries Content-Length, ETag,
// Last-Modified and Accept-Ranges; a single "Range: bytes=" range is
// honoured with 206 (416 with "bytes */<size>" when it starts past the end),
// and "If-Range" is compared with the ETag and the Last-Modified date: a
// mismatch answers 200 with the whole current content. Connections are kept
// alive unless the client asks otherwise.
//
// A POST to a path with an entry is answered with the entry's content, and
// its body is recorded with the request.
//
// Faults are set per path (`SetFault`): stalls before the headers or after
// the first body bytes, a forced status, a slow body, a connection closed
// mid-body, a range ignored, a body without a length, a false length, an
// endless body; `ChangeAfterEachRequest`
// swaps the content after each request to model a file replaced on the
// server between attempts.
//
// One thread accepts and one thread serves each open connection, at most
// `maxConnections` at once (further clients wait in the listen backlog).
// Stalls end early when the server stops, so a test never waits on them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace citadel::testing {

struct HttpFault {
    // Wait this long after reading the request, before any answer byte.
    std::chrono::milliseconds stallBeforeHeaders{0};
    // Send the headers and `firstBytes` body bytes, then wait this long.
    std::chrono::milliseconds stallAfterFirstBytes{0};
    std::size_t firstBytes = 1;
    // Answer this status (with a short text body) instead of the content.
    int status = 0;
    // Send the body `slowChunkBytes` at a time with `slowInterval` between.
    std::size_t slowChunkBytes = 0;
    std::chrono::milliseconds slowInterval{0};
    // Close the connection after this many body bytes (the headers still
    // announce the whole length).
    std::int64_t closeAfterBytes = -1;
    // Answer a range request with 200 and the whole content.
    bool ignoreRange = false;
    // Send no Content-Length; the body ends when the connection closes.
    bool omitContentLength = false;
    // Announce this Content-Length instead of the body's real length (a
    // server that claims gigabytes).
    std::int64_t announcedLength = -1;
    // After the content, send filler bytes until the client goes away or the
    // server stops; without `announcedLength` no Content-Length is sent.
    bool endlessBody = false;
    // How many requests the fault applies to; -1 for all.
    int times = -1;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                             // what a POST sent

    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class HttpTestServer {
public:
    explicit HttpTestServer(std::size_t maxConnections = 32);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:<port>/<path>"; `path` with or without its '/'.
    std::string Url(const std::string& path) const;

    // Serves the files under `root` for paths no in-memory entry has.
    void ServeFolder(const std::filesystem::path& root);
    // Adds or replaces an in-memory entry; each call is a new revision with
    // a new ETag and a later Last-Modified date.
    void Put(const std::string& path, std::string content);
    void Remove(const std::string& path);
    // The ETag and Last-Modified the entry is served with now ("" if none).
    std::string ETag(const std::string& path) const;
    std::string LastModified(const std::string& path) const;

    void SetFault(const std::string& path, HttpFault fault);
    void ClearFaults();
    // After each request to `path` the entry takes the next content of
    // `versions` (a new revision each time); the last one stays.
    void ChangeAfterEachRequest(const std::string& path, std::vector<std::string> versions);

    // Requests received for `path` so far.
    std::size_t RequestCount(const std::string& path) const;
    // Filler bytes sent by endless bodies so far, over all requests.
    std::int64_t FillerBytesSent() const { return _fillerSent.load(); }
    // Every request received so far, oldest first.
    std::vector<RecordedRequest> Requests() const;

    // Closes the listener and every connection and joins all threads.
    // Idempotent.
    void Stop();

private:
    struct Entry {
        std::string content;
        std::string etag;
        std::string lastModified;
    };
    struct Connection {
        int fd = -1;
        std::thread thread;
        bool finished = false;
    };
    struct Request;

    void AcceptLoop();
    void Serve(Connection* connection);
    bool HandleOne(int fd, const Request& request);
    bool SendBody(int fd, const std::string& body, const HttpFault& fault);
    bool Pause(std::chrono::milliseconds duration);
    std::optional<Entry> Lookup(const std::string& path);
    std::optional<HttpFault> TakeFault(const std::string& path);
    void AdvanceVersion(const std::string& path);
    Entry MakeEntry(std::string content);
    void ReapFinished();

    std::uint16_t _port = 0;
    int _listenFd = -1;
    int _wakePipe[2] = {-1, -1};
    std::size_t _maxConnections;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _stopping = false;
    std::map<std::string, Entry> _entries;
    std::optional<std::filesystem::path> _root;
    std::map<std::string, HttpFault> _faults;
    std::map<std::string, std::vector<std::string>> _versions;
    std::map<std::string, std::size_t> _counts;
    std::vector<RecordedRequest> _requests;
    std::int64_t _revision = 0;
    std::list<Connection> _connections;
    std::thread _acceptThread;
    std::atomic<std::int64_t> _fillerSent{0};
};

}  // namespace citadel::testing
