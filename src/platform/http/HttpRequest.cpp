/*
 * Gives callers a locked view of one transfer's shared state and encodes form bodies. The getters
 * hold the state's mutex for a short read and return copies, and a handle without state answers as
 * done and failed, so polling loops end. The waiting calls sleep on the state's condition
 * variable. Abort and ReadSome also pass requests to the worker, which they reach through a weak
 * pointer, so a handle that outlives the client does not keep the worker alive.
 */
#include "platform/http/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

#include "platform/http/detail/RequestState.h"
#include "platform/http/detail/Worker.h"

namespace citadel::http {

// Protocol and HttpStatus share one name, so a name cannot be turned back into its kind. The
// switch has no default, which lets a compiler warn about a new kind that is not handled; the last
// return covers values outside the enum.
std::string_view ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::None: return "None";
        case ErrorKind::NameResolution: return "NameResolutionFailure";
        case ErrorKind::Connect: return "ConnectFailure";
        case ErrorKind::Timeout: return "Timeout";
        case ErrorKind::Tls: return "TrustFailure";
        case ErrorKind::Send: return "SendFailure";
        case ErrorKind::Receive: return "ReceiveFailure";
        case ErrorKind::Protocol: return "ProtocolError";
        case ErrorKind::RangeIgnored: return "RangeIgnored";
        case ErrorKind::TooLarge: return "MessageLengthLimitExceeded";
        case ErrorKind::NoSpace: return "InsufficientStorage";
        case ErrorKind::File: return "FileError";
        case ErrorKind::HttpStatus: return "ProtocolError";
        case ErrorKind::Aborted: return "RequestCanceled";
        case ErrorKind::Other: return "UnknownError";
    }
    return "UnknownError";
}

namespace detail {

// Runs when the last owner drops the state, so a descriptor still held then is not leaked. A
// negative fd means there is no file to close.
RequestState::~RequestState() {
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace detail

bool HttpRequest::IsDone() const {
    if (!_state) return true;
    std::lock_guard lock(_state->mutex);
    return _state->done;
}

bool HttpRequest::Succeeded() const {
    if (!_state) return false;
    std::lock_guard lock(_state->mutex);
    // The kind is also None while the transfer runs, so it proves success only together with done.
    return _state->done && _state->kind == ErrorKind::None;
}

ErrorKind HttpRequest::Kind() const {
    if (!_state) return ErrorKind::Other;
    std::lock_guard lock(_state->mutex);
    return _state->kind;
}

std::string HttpRequest::Error() const {
    if (!_state) return "no request";
    std::lock_guard lock(_state->mutex);
    return _state->error;
}

int HttpRequest::Status() const {
    if (!_state) return 0;
    std::lock_guard lock(_state->mutex);
    return _state->status;
}

std::map<std::string, std::string> HttpRequest::Headers() const {
    if (!_state) return {};
    std::lock_guard lock(_state->mutex);
    return _state->headers;
}

std::string HttpRequest::Header(std::string_view name) const {
    std::string key(name);
    // The stored names are in lower case, so the key must be too. The lambda takes unsigned char
    // because tolower is undefined for negative values, which a plain char above 127 may give.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!_state) return {};
    std::lock_guard lock(_state->mutex);
    auto it = _state->headers.find(key);
    return it == _state->headers.end() ? std::string() : it->second;
}

std::string HttpRequest::Validator() const {
    const std::string etag = Header("etag");
    // A weak tag such as W/"abc" is passed over for the date; rfind with position 0 tests the
    // prefix only.
    if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
    return Header("last-modified");
}

std::int64_t HttpRequest::DownloadedBytes() const {
    if (!_state) return 0;
    std::lock_guard lock(_state->mutex);
    return _state->downloaded;
}

std::int64_t HttpRequest::WrittenBytes() const {
    if (!_state) return 0;
    std::lock_guard lock(_state->mutex);
    return _state->options.sink == BodySink::File ? _state->written : _state->downloaded;
}

std::int64_t HttpRequest::ContentLength() const {
    if (!_state) return -1;
    std::lock_guard lock(_state->mutex);
    return _state->contentLength;
}

double HttpRequest::Progress() const {
    if (!_state) return 0.0;
    std::lock_guard lock(_state->mutex);
    // Tested before the length, so a success with an unknown length or an empty body still gives
    // 1. A transfer that failed after 30 of 100 bytes goes on to the ratio and stays at 0.3.
    if (_state->done && _state->kind == ErrorKind::None) return 1.0;
    if (_state->contentLength <= 0) return 0.0;
    const double ratio =
        static_cast<double>(_state->downloaded) / static_cast<double>(_state->contentLength);
    return std::clamp(ratio, 0.0, 1.0);
}

bool HttpRequest::RestartedFromZero() const {
    if (!_state) return false;
    std::lock_guard lock(_state->mutex);
    return _state->restarted;
}

std::string HttpRequest::Body() const {
    if (!_state) return {};
    std::lock_guard lock(_state->mutex);
    return _state->body;
}

void HttpRequest::Abort() {
    if (!_state) return;
    // The flag is set before the worker is looked up, so the wish is recorded even when the worker
    // is already gone.
    _state->abortRequested = true;
    if (auto worker = _state->worker.lock()) {
        worker->RequestAbort(_state);
    }
}

bool HttpRequest::Wait(std::chrono::milliseconds timeout) const {
    if (!_state) return true;
    std::unique_lock lock(_state->mutex);
    return _state->changed.wait_for(lock, timeout, [this] { return _state->done; });
}

bool HttpRequest::WaitHeaders(std::chrono::milliseconds timeout) const {
    if (!_state) return true;
    std::unique_lock lock(_state->mutex);
    // A transfer that fails before any answer never gets headers, so done must end the wait too.
    return _state->changed.wait_for(lock, timeout,
                                    [this] { return _state->done || _state->headersArrived; });
}

std::size_t HttpRequest::ReadSome(char* out, std::size_t max, std::chrono::milliseconds timeout) {
    if (!_state || max == 0) return 0;
    auto& s = *_state;
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, timeout, [&] { return s.done || s.body.size() > s.streamRead; });
    const std::size_t count = std::min(max, s.body.size() - s.streamRead);
    std::copy_n(s.body.data() + s.streamRead, count, out);
    s.streamRead += count;
    // Read bytes are dropped only once they are more than half of the buffer: with 100 bytes held,
    // reading 60 erases them and moves 40. An erase thus moves fewer bytes than were read, which
    // keeps many small reads cheap.
    if (s.streamRead == s.body.size()) {
        s.body.clear();
        s.streamRead = 0;
    } else if (s.streamRead > (s.body.size() >> 1)) {
        s.body.erase(0, s.streamRead);
        s.streamRead = 0;
    }
    // Wakes a paused transfer once at most half of the buffer is unread: 524288 bytes or fewer for
    // 1 MiB. The + 1 lets an empty buffer pass even when streamBufferBytes is 0. unpauseQueued
    // stops further reads from queueing the same request again.
    const bool wake = s.streamPaused && !s.unpauseQueued && !s.done &&
                      s.body.size() - s.streamRead < s.options.streamBufferBytes / 2 + 1;
    if (wake) s.unpauseQueued = true;
    // The worker is called without the state's mutex held, so the two locks are not nested here.
    lock.unlock();
    if (wake) {
        if (auto worker = s.worker.lock()) worker->RequestUnpause(_state);
    }
    return count;
}

bool HttpRequest::StreamEnded() const {
    if (!_state) return true;
    std::lock_guard lock(_state->mutex);
    return _state->done && _state->body.size() == _state->streamRead;
}

}  // namespace citadel::http

namespace citadel::http {
namespace {

// Separators inside a text are escaped too ("&" becomes "%26"), so fields stay apart. The unsigned
// cast matters for bytes above 127: 0xC3 gives "%C3", where a negative char would index outside
// kHex.
void AppendFormEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

}  // namespace

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each field adds at least "=", so a non-empty body means one came before, even if its
        // name and value were empty.
        if (!body.empty()) body += '&';
        AppendFormEncoded(body, name);
        body += '=';
        AppendFormEncoded(body, value);
    }
    return body;
}

}  // namespace citadel::http
