/*
 * Accepts loopback connections on one thread and answers each on a thread of its own. Serve cuts
 * requests out of the byte stream and hands them to HandleOne, which records the request, takes
 * the path's fault, copies the content, moves the path to its next version and then sends headers
 * and body. Shared tables are guarded by one mutex, which is not held during socket transfers or
 * file reads. Stopping is a flag under that mutex, announced by a condition variable to waiting
 * threads, by a pipe to the accept loop's poll and by a socket shutdown to blocked transfers.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/SafePath.h"

namespace citadel::testing {

namespace {

// Tested before each receive, so a header block can pass it by up to one 8192-byte buffer before
// the connection is dropped.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A request that declares a longer body is dropped without an answer.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr std::int64_t kFirstRevisionTime = 1700000000;

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Also removes the '\r' that getline leaves at the end of each header line.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// An HTTP date in the C locale: "Tue, 14 Nov 2023 22:13:20 GMT".
std::string HttpDate(std::int64_t seconds) {
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The reentrant form is needed, since several connection threads may format dates at the same
    // time.
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[static_cast<std::size_t>(tm.tm_wday)],
                  tm.tm_mday, kMonths[static_cast<std::size_t>(tm.tm_mon)], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buffer;
}

// Keys of the per-path tables begin with '/', as request paths do: "a/b" becomes "/a/b" and ""
// becomes "/".
std::string NormalizePath(const std::string& path) {
    return path.empty() || path.front() != '/' ? "/" + path : path;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "/a%20b" becomes "/a b". A '%' without two hex digits after it is kept as it stands, and
        // '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

bool SendAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        // send may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into an error result; otherwise SIGPIPE would end the
        // whole test process.
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

struct ByteRange {
    std::int64_t first = 0;
    std::int64_t last = 0;  // inclusive
};

// None means that the header is ignored and the whole content goes out with 200; Unsatisfiable
// leads to 416.
enum class RangeResult { None, Satisfiable, Unsatisfiable };

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range; anything else is no range.
RangeResult ParseRange(const std::string& header, std::int64_t size, ByteRange& range) {
    if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return RangeResult::None;
    const std::string bounds = Trim(header.substr(6));
    const auto dash = bounds.find('-');
    if (dash == std::string::npos) return RangeResult::None;
    const std::string a = bounds.substr(0, dash);
    const std::string b = bounds.substr(dash + 1);
    try {
        if (a.empty()) {
            if (b.empty()) return RangeResult::None;
            const std::int64_t suffix = std::stoll(b);
            if (suffix <= 0 || size == 0) return RangeResult::Unsatisfiable;
            // "bytes=-500" asks for the last 500 bytes. With 200 bytes of content the start is
            // held at 0 and the range is 0 to 199.
            range.first = std::max<std::int64_t>(0, size - suffix);
            range.last = size - 1;
            return RangeResult::Satisfiable;
        }
        range.first = std::stoll(a);
        // An end past the content is cut back: "bytes=100-999" of 200 bytes gives 100 to 199.
        range.last = b.empty() ? size - 1 : std::min<std::int64_t>(std::stoll(b), size - 1);
    } catch (...) {
        // stoll throws when there is no number or when it does not fit; such a header counts as no
        // range.
        return RangeResult::None;
    }
    // Empty content always ends here, because even a start of 0 is not below a size of 0.
    if (range.first < 0 || range.first >= size) return RangeResult::Unsatisfiable;
    if (range.last < range.first) return RangeResult::None;
    return RangeResult::Satisfiable;
}

}  // namespace

struct HttpTestServer::Request {
    std::string method;
    std::string path;
    std::string version;
    std::map<std::string, std::string> headers;
    std::string body;

    // Serve stores names in lower case, so `name` must be in lower case too. An absent header and
    // an empty one look the same.
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

HttpTestServer::HttpTestServer(std::size_t maxConnections) : _maxConnections(std::max<std::size_t>(1, maxConnections)) {
    if (::pipe2(_wakePipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) throw std::runtime_error("socket failed");
    const int one = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so servers in
    // parallel tests do not collide.
    address.sin_port = 0;
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listenFd, 128) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    // Started last, when the listening socket, the pipe and the port are set.
    _acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    Stop();
    // The pipe outlives Stop, which writes to it and joins the accept thread that polls it.
    for (int fd : _wakePipe) {
        if (fd >= 0) ::close(fd);
    }
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + NormalizePath(path);
}

void HttpTestServer::ServeFolder(const std::filesystem::path& root) {
    std::lock_guard lock(_mutex);
    _root = root;
}

// The caller must hold _mutex, as _revision is shared by all paths. The first entry made, with
// content "hello", gets the tag "r1-5" in quotes and a date 60 s after kFirstRevisionTime. Steps
// of a minute keep the dates apart, since HTTP dates have whole seconds. The tag needs the size,
// so the content is moved only afterwards.
HttpTestServer::Entry HttpTestServer::MakeEntry(std::string content) {
    ++_revision;
    Entry entry;
    entry.etag = "\"r" + std::to_string(_revision) + "-" + std::to_string(content.size()) + "\"";
    entry.lastModified = HttpDate(kFirstRevisionTime + _revision * 60);
    entry.content = std::move(content);
    return entry;
}

void HttpTestServer::Put(const std::string& path, std::string content) {
    std::lock_guard lock(_mutex);
    _entries[NormalizePath(path)] = MakeEntry(std::move(content));
}

// The path then falls back to the served folder, if that has such a file.
void HttpTestServer::Remove(const std::string& path) {
    std::lock_guard lock(_mutex);
    _entries.erase(NormalizePath(path));
}

// Looks at in-memory entries only: a path served from the folder gives "".
std::string HttpTestServer::ETag(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(NormalizePath(path));
    return it == _entries.end() ? std::string() : it->second.etag;
}

std::string HttpTestServer::LastModified(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(NormalizePath(path));
    return it == _entries.end() ? std::string() : it->second.lastModified;
}

void HttpTestServer::SetFault(const std::string& path, HttpFault fault) {
    std::lock_guard lock(_mutex);
    // Replaces an earlier fault of the path together with its remaining count.
    _faults[NormalizePath(path)] = fault;
}

void HttpTestServer::ClearFaults() {
    std::lock_guard lock(_mutex);
    _faults.clear();
}

// The current entry stays as it is until a request for the path has been looked up.
void HttpTestServer::ChangeAfterEachRequest(const std::string& path, std::vector<std::string> versions) {
    std::lock_guard lock(_mutex);
    _versions[NormalizePath(path)] = std::move(versions);
}

std::size_t HttpTestServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto it = _counts.find(NormalizePath(path));
    return it == _counts.end() ? 0 : it->second;
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

void HttpTestServer::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _stopping = true;
        // Shutdown makes a blocked recv or send in Serve return, but leaves the descriptor open;
        // closing it is left to Serve.
        for (auto& connection : _connections) {
            if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
        }
    }
    _changed.notify_all();
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(_wakePipe[1], &byte, 1);
    // The accept thread goes first, so that no connection can be added after the list is taken
    // below.
    if (_acceptThread.joinable()) _acceptThread.join();
    std::list<Connection> connections;
    {
        // The list is taken out under the lock and joined without it: each Serve thread needs
        // _mutex for its last step, so joining with the lock held would deadlock.
        std::lock_guard lock(_mutex);
        connections.swap(_connections);
    }
    for (auto& connection : connections) {
        if (connection.thread.joinable()) connection.thread.join();
    }
    if (_listenFd >= 0) {
        ::close(_listenFd);
        _listenFd = -1;
    }
}

// True when the whole time has passed, false as soon as the server stops. Other notifications,
// such as a connection ending, do not shorten the wait, because the predicate is checked again.
// The caller must not hold _mutex.
bool HttpTestServer::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(_mutex);
    return !_changed.wait_for(lock, duration, [this] { return _stopping; });
}

void HttpTestServer::ReapFinished() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(_mutex);
        for (auto it = _connections.begin(); it != _connections.end();) {
            auto next = std::next(it);
            // splice moves the list node itself, so the Connection keeps its address. `next` is
            // taken beforehand because the node then belongs to the other list.
            if (it->finished) finished.splice(finished.end(), _connections, it);
            it = next;
        }
    }
    // `finished` is set in the last locked block of Serve, so these joins wait only for threads
    // that are about to return.
    for (auto& connection : finished) connection.thread.join();
}

void HttpTestServer::AcceptLoop() {
    while (true) {
        ReapFinished();
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [this] { return _stopping || _connections.size() < _maxConnections; });
            if (_stopping) return;
        }
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakePipe[0], POLLIN, 0}};
        // The limit of 200 ms brings the loop back to ReapFinished even when no client connects.
        if (::poll(fds, 2, 200) < 0) continue;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(_mutex);
        // Stop may have run since the check above. A connection added now would miss its shutdown,
        // and the join in Stop could wait on a client forever.
        if (_stopping) {
            ::close(fd);
            return;
        }
        // List nodes do not move, so the pointer given to the thread stays valid while others are
        // added or removed. The fd is set before the thread starts, because Serve reads it first.
        auto& connection = _connections.emplace_back();
        connection.fd = fd;
        Connection* pointer = &connection;
        connection.thread = std::thread([this, pointer] { Serve(pointer); });
    }
}

void HttpTestServer::Serve(Connection* connection) {
    const int fd = connection->fd;
    // Bytes received beyond the current request stay here and begin the next one, so requests sent
    // back to back are not lost.
    std::string pending;
    bool keepOpen = true;
    while (keepOpen) {
        std::size_t end = pending.find("\r\n\r\n");
        while (end == std::string::npos) {
            if (pending.size() > kMaxHeaderBytes) break;
            char buffer[8192];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            end = pending.find("\r\n\r\n");
        }
        if (end == std::string::npos) break;
        Request request;
        std::istringstream lines(pending.substr(0, end));
        pending.erase(0, end + 4);
        std::string line;
        std::getline(lines, line);
        std::istringstream first(line);
        first >> request.method >> request.path >> request.version;
        while (std::getline(lines, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            // When a name is repeated, the last value wins.
            request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        const std::string bodyLength = request.Header("content-length");
        if (!bodyLength.empty()) {
            const auto length = static_cast<std::size_t>(std::max<long long>(0, std::atoll(bodyLength.c_str())));
            if (length > kMaxBodyBytes) break;
            while (pending.size() < length) {
                char buffer[8192];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            // The client closed before sending the announced body, so the request is neither
            // recorded nor answered.
            if (pending.size() < length) break;
            request.body = pending.substr(0, length);
            pending.erase(0, length);
        }
        // The query is cut off before decoding, so an encoded "%3F" remains part of the path.
        const auto query = request.path.find('?');
        if (query != std::string::npos) request.path.erase(query);
        request.path = PercentDecode(request.path);
        keepOpen = HandleOne(fd, request);
        if (Lower(request.Header("connection")) == "close" || request.version == "HTTP/1.0") keepOpen = false;
    }
    ::shutdown(fd, SHUT_RDWR);
    // Closing and clearing fd under one lock keeps Stop from shutting down a descriptor number
    // that the system has already given to something else.
    std::lock_guard lock(_mutex);
    ::close(fd);
    connection->fd = -1;
    connection->finished = true;
    _changed.notify_all();
}

std::optional<HttpTestServer::Entry> HttpTestServer::Lookup(const std::string& path) {
    std::optional<std::filesystem::path> root;
    {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(path);
        // Returned as a copy, so a later Put or Remove does not affect an answer being sent.
        if (it != _entries.end()) return it->second;
        root = _root;
    }
    if (!root) return std::nullopt;
    // The leading '/' is dropped to make the path relative to the root.
    const auto full = engine::SafeJoin(root->string(), path.substr(1));
    std::error_code ec;
    if (!full || !std::filesystem::is_regular_file(*full, ec)) return std::nullopt;
    std::ifstream in(*full, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    Entry entry;
    entry.content = content.str();
    const auto stamp = std::filesystem::last_write_time(*full, ec).time_since_epoch().count();
    entry.etag = "\"f" + std::to_string(stamp) + "-" + std::to_string(entry.content.size()) + "\"";
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::filesystem::last_write_time(*full, ec).time_since_epoch()).count();
    entry.lastModified = HttpDate(seconds);
    return entry;
}

// Uses up one application of the fault: with times = 2 two requests get it and the third does not.
// A negative count is never lowered, so it lasts until the fault is replaced or cleared.
std::optional<HttpFault> HttpTestServer::TakeFault(const std::string& path) {
    std::lock_guard lock(_mutex);
    auto it = _faults.find(path);
    if (it == _faults.end() || it->second.times == 0) return std::nullopt;
    HttpFault fault = it->second;
    if (it->second.times > 0) --it->second.times;
    return fault;
}

// With entry "a" and versions {"b", "c"}, the first request gets "a", the second "b", and later
// ones "c". When the last version is installed the list is dropped, so the revision then stays the
// same.
void HttpTestServer::AdvanceVersion(const std::string& path) {
    std::lock_guard lock(_mutex);
    auto it = _versions.find(path);
    if (it == _versions.end() || it->second.empty()) return;
    _entries[path] = MakeEntry(it->second.front());
    if (it->second.size() > 1) it->second.erase(it->second.begin());
    else _versions.erase(it);
}

bool HttpTestServer::HandleOne(int fd, const Request& request) {
    {
        // Recorded before any stall, so a test can see the request while its answer is still held
        // back.
        std::lock_guard lock(_mutex);
        ++_counts[request.path];
        _requests.push_back({request.method, request.path, request.headers, request.body});
    }
    const HttpFault fault = TakeFault(request.path).value_or(HttpFault{});
    // The content is copied before the version advances: this request gets the old content, while
    // ETag() may already report the new one before the answer arrives.
    const auto entry = Lookup(request.path);
    AdvanceVersion(request.path);
    if (fault.stallBeforeHeaders.count() > 0 && !Pause(fault.stallBeforeHeaders)) return false;

    int status = 200;
    std::string body;
    std::ostringstream headers;
    // A forced status comes before everything else, even a missing entry, and carries none of the
    // validator headers added below.
    if (fault.status != 0) {
        status = fault.status;
        body = "fault " + std::to_string(status) + "\n";
    } else if (request.method == "POST" && entry) {
        body = entry->content;
    } else if (request.method != "GET" && request.method != "HEAD") {
        status = 405;
        body = "method not allowed\n";
    } else if (!entry) {
        status = 404;
        body = "not found\n";
    } else {
        const auto size = static_cast<std::int64_t>(entry->content.size());
        headers << "ETag: " << entry->etag << "\r\nLast-Modified: " << entry->lastModified
                << "\r\nAccept-Ranges: bytes\r\n";
        const std::string rangeHeader = request.Header("range");
        const std::string ifRange = request.Header("if-range");
        // If-Range is compared as exact text, with no parsing of dates. On a mismatch the range is
        // dropped, so a client cannot join parts of two versions.
        const bool validatorHolds = ifRange.empty() || ifRange == entry->etag || ifRange == entry->lastModified;
        ByteRange range;
        const RangeResult result = (rangeHeader.empty() || fault.ignoreRange || !validatorHolds)
                                       ? RangeResult::None
                                       : ParseRange(rangeHeader, size, range);
        if (result == RangeResult::Unsatisfiable) {
            status = 416;
            headers << "Content-Range: bytes */" << size << "\r\n";
        } else if (result == RangeResult::Satisfiable) {
            status = 206;
            headers << "Content-Range: bytes " << range.first << "-" << range.last << "/" << size << "\r\n";
            // Both ends are inclusive, hence the + 1: range 0 to 9 is 10 bytes.
            body = entry->content.substr(static_cast<std::size_t>(range.first),
                                         static_cast<std::size_t>(range.last - range.first + 1));
        } else {
            body = entry->content;
        }
    }
    const bool noLength = fault.omitContentLength || (fault.endlessBody && fault.announcedLength < 0);
    // In these cases the Content-Length is absent or need not match the bytes sent, so the
    // connection cannot be reused for another answer.
    const bool closeAfter = noLength || fault.endlessBody || fault.announcedLength >= 0;
    std::ostringstream head;
    head << "HTTP/1.1 " << status << " " << Reason(status) << "\r\n" << headers.str()
         << "Content-Type: application/octet-stream\r\n";
    if (fault.announcedLength >= 0) {
        head << "Content-Length: " << fault.announcedLength << "\r\n";
    } else if (!noLength) {
        head << "Content-Length: " << body.size() << "\r\n";
    }
    head << "Connection: " << (closeAfter ? "close" : "keep-alive") << "\r\n\r\n";
    const std::string headText = head.str();
    if (!SendAll(fd, headText.data(), headText.size())) return false;
    // HEAD gets the same headers, including the length of the body it does not receive, and body
    // faults do not touch it.
    if (request.method == "HEAD") return !closeAfter;
    if (!SendBody(fd, body, fault)) return false;
    return !closeAfter;
}

// Returns false when the connection must close (a fault cut it, the client
// went away, or the server stops).
bool HttpTestServer::SendBody(int fd, const std::string& body, const HttpFault& fault) {
    std::size_t limit = body.size();
    // A cut at or beyond the end is no cut. For a 100-byte body and closeAfterBytes = 40, the
    // headers still say 100, 40 bytes go out and the false result closes the connection.
    const bool cut = fault.closeAfterBytes >= 0 && static_cast<std::size_t>(fault.closeAfterBytes) < body.size();
    if (cut) limit = static_cast<std::size_t>(fault.closeAfterBytes);
    std::size_t sent = 0;
    if (fault.stallAfterFirstBytes.count() > 0) {
        // Held to the limit, so the bytes before the stall cannot run past the cut.
        const std::size_t first = std::min(fault.firstBytes, limit);
        if (!SendAll(fd, body.data(), first)) return false;
        sent = first;
        if (!Pause(fault.stallAfterFirstBytes)) return false;
    }
    const std::size_t chunk = fault.slowChunkBytes > 0 ? fault.slowChunkBytes : std::size_t{1} << 20;
    while (sent < limit) {
        const std::size_t length = std::min(chunk, limit - sent);
        if (!SendAll(fd, body.data() + sent, length)) return false;
        sent += length;
        // No pause follows the last chunk: 250 bytes in chunks of 100 go out as 100, 100 and 50,
        // with two pauses.
        if (fault.slowChunkBytes > 0 && sent < limit && !Pause(fault.slowInterval)) return false;
    }
    // A cut body gets no filler. The counter grows by whole 64 KiB blocks, so a block that was
    // sent only in part is not counted.
    if (fault.endlessBody && !cut) {
        // Ends when a send fails: the client closed, or Stop shut the socket.
        const std::string filler(std::size_t{64} << 10, 'z');
        while (SendAll(fd, filler.data(), filler.size())) _fillerSent += static_cast<std::int64_t>(filler.size());
        return false;
    }
    return !cut;
}

}  // namespace citadel::testing
