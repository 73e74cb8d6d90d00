/*
 * Runs HTTP transfers on one background thread that drives a libcurl multi handle. Start claims
 * and opens a target file on the caller's thread, then queues the request; the worker loop takes
 * queued commands, lets libcurl call OnHeader and OnBody, and ends every queued transfer through
 * FinishState. Fields that callers read are changed under the state's mutex, while the libcurl
 * handle, the parsing fields and the gathering buffer belong to the worker thread once the request
 * is submitted. A callback that refuses data records its reason first, because libcurl itself
 * reports only a write error.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/engine/StorageLimits.h"
#include "platform/http/detail/Worker.h"

namespace citadel::http {

namespace {

using detail::RequestState;

// curl_global_init must run before other libcurl use; the once flag lets several workers be made,
// even on different threads, with one initialisation.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Also strips the CR LF that ends each header line, so the blank line closing a header block comes
// out empty. Text of nothing but spaces gives an empty string.
std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// Sorts libcurl's result codes into the kinds callers see. CURLE_WRITE_ERROR also appears when
// OnBody or OnHeader returns 0 on purpose, so Finish looks at the local failure and the abort flag
// before it comes here.
ErrorKind KindOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_OK: return ErrorKind::None;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ErrorKind::NameResolution;
        case CURLE_COULDNT_CONNECT: return ErrorKind::Connect;
        case CURLE_OPERATION_TIMEDOUT: return ErrorKind::Timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return ErrorKind::Tls;
        case CURLE_SEND_ERROR: return ErrorKind::Send;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING: return ErrorKind::Receive;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_RANGE_ERROR:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_BAD_CONTENT_ENCODING: return ErrorKind::Protocol;
        case CURLE_WRITE_ERROR: return ErrorKind::File;
        case CURLE_ABORTED_BY_CALLBACK: return ErrorKind::Aborted;
        default: return ErrorKind::Other;
    }
}

// Builds a request that has already ended, so Start can report a bad option or an unavailable file
// through the same handle as a failed transfer. Such a state is never submitted to the worker and
// never counted as active.
std::shared_ptr<RequestState> FailedState(const RequestOptions& options, ErrorKind kind,
                                          std::string error) {
    auto state = std::make_shared<RequestState>();
    state->options = options;
    state->done = true;
    state->kind = kind;
    state->error = std::move(error);
    return state;
}

// Normalises by text alone, so it works for a file that does not exist yet: "a/./b" and "a/b" give
// one key. If the current directory cannot be read, the path is normalised as given.
std::string FileKey(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// Opens the target of a file sink as its mode wants; -1 with errno set on
// failure. The write position starts at the end (Append), at the offset
// (AtOffset) or at zero (Truncate).
int OpenTarget(const RequestOptions& options, std::int64_t& writePos) {
    // O_APPEND is left out on purpose of the flags: on Linux pwrite ignores its offset on such a
    // descriptor, and WriteAll relies on exact positions.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (options.fileMode == FileMode::Truncate) flags |= O_TRUNC;
    int fd = ::open(options.filePath.c_str(), flags, 0644);
    if (fd < 0 && errno == ENOENT) {
        // The folder is made only when it is missing, not checked per file.
        std::error_code ec;
        const auto parent = std::filesystem::path(options.filePath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        fd = ::open(options.filePath.c_str(), flags, 0644);
    }
    // errno still belongs to the last open here; the caller turns it into the error text.
    if (fd < 0) return -1;
    writePos = 0;
    if (options.fileMode == FileMode::Append) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return -1;
        }
        // A resumed file continues after the bytes it already holds; a file just created gives 0.
        writePos = info.st_size;
    } else if (options.fileMode == FileMode::AtOffset) {
        writePos = std::max<std::int64_t>(0, options.fileOffset);
    }
    return fd;
}

// pwrite takes the position as an argument, so several AtOffset transfers can write parts of one
// file without sharing a file offset. A short write loops on with the rest, and a signal
// interruption is retried. On failure errno is left for the caller, and the position has moved
// past the bytes that did get written.
bool WriteAll(int fd, const char* data, std::size_t length, std::int64_t& position) {
    while (length > 0) {
        const ssize_t written = ::pwrite(fd, data, length, static_cast<off_t>(position));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
        position += written;
    }
    return true;
}

// The first failure wins, since later ones are often only its consequences. Finish reports this
// kind instead of libcurl's generic code.
void SetLocalFailure(RequestState& state, ErrorKind kind, std::string error) {
    if (state.localKind == ErrorKind::None) {
        state.localKind = kind;
        state.localError = std::move(error);
    }
}

// "bytes 100-199/1000" -> 100; -1 when it does not parse.
std::int64_t ContentRangeStart(const std::string& value) {
    auto pos = value.find("bytes");
    if (pos == std::string::npos) return -1;
    pos += 5;
    while (pos < value.size() && value[pos] == ' ') ++pos;
    std::int64_t start = 0;
    bool any = false;
    while (pos < value.size() && std::isdigit(static_cast<unsigned char>(value[pos]))) {
        // Stops before the next digit could overflow: at or below this bound, start * 10 + 9 still
        // fits in 64 bits.
        if (start > (INT64_MAX - 9) / 10) return -1;
        start = start * 10 + (value[pos] - '0');
        ++pos;
        any = true;
    }
    return any ? start : -1;
}

// The free space is looked up again only after the file has grown by 1 MiB (1048576 bytes), not
// for each body callback.
constexpr std::int64_t kSpaceCheckInterval = std::int64_t{1} << 20;

bool IsFinalSuccess(int status) { return status >= 200 && status < 300; }

// Where a file sink's body of an answer with `status` starts in the file.
std::int64_t BodyStart(const RequestState& state, int status) {
    const auto& options = state.options;
    if (options.sink != BodySink::File) return 0;
    // A 200 to a resumed download carries the whole file, and BeginBody will restart it at zero.
    // With 600 bytes on disk, a 206 body starts at 600 but a 200 body starts at 0.
    if (options.fileMode == FileMode::Append && options.rangeFrom && status == 200) return 0;
    return state.writePos;
}

bool LeavesReserve(const RequestState& state, std::int64_t bytes) {
    // Unknown free space lets the transfer go on. Otherwise the reserve must remain after the
    // bytes are taken: 500 free, 300 wanted and a reserve of 100 leaves 200, which passes.
    const auto free = engine::StorageLimits::FreeBytes(state.options.filePath);
    return !free || *free - bytes >= state.options.keepFreeBytes;
}

// Checked when the final answer's headers are in: a length that passes the
// limit, or that the disk cannot take with its reserve, fails before any
// body byte is read.
bool AcceptAnnouncedLength(RequestState& state) {
    const auto& options = state.options;
    std::int64_t length = -1;
    int status = 0;
    {
        std::lock_guard lock(state.mutex);
        length = state.contentLength;
        status = state.status;
    }
    // An unknown length (-1) is left to WithinLimits as the bytes come in. Redirects and error
    // answers pass too, because their length is not that of the wanted body.
    if (options.headOnly || length < 0 || !IsFinalSuccess(status)) return true;
    const std::int64_t end = BodyStart(state, status) + length;
    // Tests the end position as well as the length: resuming at 600 with 400 announced ends at
    // 1000, which breaks a limit of 900 although 400 alone would not.
    if (options.maxBytes > 0 && (length > options.maxBytes || end > options.maxBytes)) {
        SetLocalFailure(state, ErrorKind::TooLarge,
                        "the answer announces " + std::to_string(length) + " bytes, more than the limit of " +
                            std::to_string(options.maxBytes));
        return false;
    }
    if (options.sink == BodySink::File && options.keepFreeBytes > 0) {
        if (!LeavesReserve(state, length)) {
            SetLocalFailure(state, ErrorKind::NoSpace,
                            "not enough free disk space for " + std::to_string(length) + " bytes");
            return false;
        }
        // The whole body fits: the next look at the free space is due
        // after the usual interval, not at the first body byte.
        state.spaceCheckedAt = state.writePos;
    }
    return true;
}

// A file sink's body is gathered and written in large pieces: libcurl
// hands the body over in 16 KiB callbacks, and one write per callback
// costs a system call and the page cache's per-write work each time.
// Received bytes count as downloaded at once and as written once in the
// file, so saved progress (which reads the written count) never claims a
// byte the file does not hold; the worker writes gathered bytes at the
// latest about kPendingMaxAge after they came, even when no more follow.
constexpr std::size_t kPendingMaxBytes = std::size_t{1} << 20;
// Tested in two places: GatherForFile when more data comes, and CheckStalls when none does. The
// worker waits at most 50 ms between rounds, so an idle buffer is noticed soon after it reaches
// this age.
constexpr auto kPendingMaxAge = std::chrono::milliseconds(100);

// Small gathering buffers are kept for the worker's next transfers: a
// fresh one per small file would be faulted in, page by page, every time.
// (A large file's buffer is paid once over many bytes and is let go.)
constexpr std::size_t kSpareBuffers = 16;
// With at most 16 spares of 128 KiB each, a worker thread keeps no more than 2 MiB.
constexpr std::size_t kSpareBufferMaxBytes = std::size_t{128} << 10;
// Needs no lock: buffers are taken in OnBody and returned in FinishState, both on the worker's
// thread.
thread_local std::vector<std::string> tSpareBuffers;

// Where the file will end once the gathered bytes are written. The limits use this and not
// writePos, or up to 1 MiB of pending data would escape them.
std::int64_t FileEnd(const RequestState& state) {
    return state.writePos + static_cast<std::int64_t>(state.pending.size());
}

void PublishReceived(RequestState& state, std::size_t length) {
    std::int64_t received = 0;
    std::int64_t expected = -1;
    {
        std::lock_guard lock(state.mutex);
        state.downloaded += static_cast<std::int64_t>(length);
        received = state.downloaded;
        expected = state.contentLength;
    }
    // Called after the lock is released, so the callback may use the request's own state without a
    // deadlock. It runs on the worker thread and holds up every transfer while it lasts; expected
    // is -1 when the length is unknown.
    if (state.options.onProgress) state.options.onProgress(received, expected);
}

void PublishWritten(RequestState& state, std::size_t length) {
    std::lock_guard lock(state.mutex);
    state.written += static_cast<std::int64_t>(length);
}

// Writes the gathered bytes; false (with the failure set) when the write fails.
bool FlushPending(RequestState& state) {
    if (state.pending.empty() || state.fd < 0) return true;
    const std::size_t length = state.pending.size();
    const bool written = WriteAll(state.fd, state.pending.data(), length, state.writePos);
    // Cleared even when the write failed, so the same bytes are not written a second time by the
    // flush in FinishState. Clearing keeps the capacity and leaves errno alone for the message
    // below.
    state.pending.clear();
    if (!written) {
        SetLocalFailure(state, ErrorKind::File, std::strerror(errno));
        return false;
    }
    // Reached only when the whole block is in the file; a partly written block adds nothing to the
    // count, so saved progress may lag behind the file but not run ahead of it.
    PublishWritten(state, length);
    return true;
}

// The buffer holds the whole body when it is small and its length known.
void SizePending(RequestState& state) {
    std::int64_t length = -1;
    {
        std::lock_guard lock(state.mutex);
        length = state.contentLength;
    }
    const auto wanted = length > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(length, kPendingMaxBytes))
                                   : kPendingMaxBytes;
    // Never below libcurl's usual largest callback, 16384 bytes. A 5000-byte body gets 16384, a
    // 300000-byte body gets 300000, and a 10 MiB or unknown length gets 1 MiB. The result is never
    // 0, which OnBody takes to mean "not sized yet".
    state.pendingLimit = std::max<std::size_t>(wanted, CURL_MAX_WRITE_SIZE);
    if (!tSpareBuffers.empty()) {
        state.pending = std::move(tSpareBuffers.back());
        tSpareBuffers.pop_back();
    }
    state.pending.reserve(state.pendingLimit);
}

// Keeps a buffer only if it was really grown and is not too large. The final assignment frees
// whatever was not kept, and puts a moved-from string back into a known state.
void ReturnPending(RequestState& state) {
    const std::size_t capacity = state.pending.capacity();
    if (capacity >= CURL_MAX_WRITE_SIZE && capacity <= kSpareBufferMaxBytes && tSpareBuffers.size() < kSpareBuffers) {
        state.pending.clear();
        tSpareBuffers.push_back(std::move(state.pending));
    }
    state.pending = std::string();
}

bool GatherForFile(RequestState& state, const char* data, std::size_t length) {
    // Flushes first when the new piece would pass the limit: with a limit of 1048576, 1040000
    // pending and 16384 arriving make 1056384, so the old bytes go out and the piece starts a
    // fresh buffer.
    if (state.pending.size() + length > state.pendingLimit && !FlushPending(state)) return false;
    // A piece that fills the buffer by itself skips the copy. The buffer is empty by now, because
    // such a length always triggers the flush above, so the bytes stay in file order.
    if (length >= state.pendingLimit) {
        if (!WriteAll(state.fd, data, length, state.writePos)) {
            SetLocalFailure(state, ErrorKind::File, std::strerror(errno));
            return false;
        }
        PublishWritten(state, length);
        return true;
    }
    // The age counts from the oldest gathered byte, so it is set only when the buffer starts to
    // fill. OnBody has just refreshed lastActivity, which serves as the current time here and
    // below.
    if (state.pending.empty()) state.pendingSince = state.lastActivity;
    state.pending.append(data, length);
    if (state.pending.size() >= state.pendingLimit || state.lastActivity - state.pendingSince >= kPendingMaxAge)
        return FlushPending(state);
    return true;
}

// The limits while body bytes arrive: false (with the failure set) when
// `length` more bytes would pass `maxBytes` or eat into the disk reserve.
bool WithinLimits(RequestState& state, std::size_t length) {
    const auto& options = state.options;
    const auto more = static_cast<std::int64_t>(length);
    std::int64_t end = 0;
    if (options.sink == BodySink::File) {
        // For a file the limit covers the whole file, resumed bytes included: 900 on disk plus 200
        // arriving is 1100 and fails a limit of 1000. The other sinks count only what this request
        // received.
        end = FileEnd(state) + more;
    } else {
        std::lock_guard lock(state.mutex);
        end = state.downloaded + more;
    }
    if (options.maxBytes > 0 && end > options.maxBytes) {
        SetLocalFailure(state, ErrorKind::TooLarge,
                        "the body passed the limit of " + std::to_string(options.maxBytes) + " bytes");
        return false;
    }
    if (options.sink != BodySink::File || options.keepFreeBytes <= 0) return true;
    // A negative spaceCheckedAt means the free space has not been looked at yet, so the first body
    // bytes trigger a look.
    if (state.spaceCheckedAt >= 0 && FileEnd(state) - state.spaceCheckedAt < kSpaceCheckInterval) return true;
    state.spaceCheckedAt = FileEnd(state);
    if (LeavesReserve(state, more)) return true;
    SetLocalFailure(state, ErrorKind::NoSpace, "the disk is full but for its reserve");
    return false;
}

// Decided once, when the final answer's first body byte arrives: whether
// the body is written at all, and where.
bool BeginBody(RequestState& state) {
    // Set before anything can fail, so that the decision, which may empty the file, is never made
    // twice.
    state.bodyStarted = true;
    long code = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &code);
    state.writeBody = code >= 200 && code < 300;
    const auto& options = state.options;
    if (!state.writeBody || options.sink != BodySink::File || !options.rangeFrom) return true;
    // A 200 means the server sent the whole file instead of the range.
    if (code == 200) {
        // Writing a whole file at a part's offset would overwrite the neighbouring parts, so the
        // transfer fails with its own kind and the caller can choose another way to download.
        if (options.fileMode == FileMode::AtOffset) {
            SetLocalFailure(state, ErrorKind::RangeIgnored, "the server ignored the range request");
            return false;
        }
        if (options.fileMode == FileMode::Append) {
            // Nothing has been gathered yet at this point, so emptying the file and moving
            // writePos to 0 is enough to start over. The restarted flag tells the reader of the
            // state that the old bytes are gone.
            if (::ftruncate(state.fd, 0) != 0) {
                SetLocalFailure(state, ErrorKind::File, std::strerror(errno));
                return false;
            }
            state.writePos = 0;
            std::lock_guard lock(state.mutex);
            state.restarted = true;
        }
        return true;
    }
    if (code == 206) {
        std::string contentRange;
        {
            std::lock_guard lock(state.mutex);
            auto it = state.headers.find("content-range");
            if (it != state.headers.end()) contentRange = it->second;
        }
        // A missing or unreadable Content-Range gives -1 and fails here as well. Accepting another
        // start would put the bytes in the wrong place in the file.
        if (ContentRangeStart(contentRange) != *options.rangeFrom) {
            SetLocalFailure(state, ErrorKind::Protocol,
                            "the answer's range does not start where asked: " + contentRange);
            return false;
        }
    }
    return true;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<RequestState*>(user);
    const std::size_t length = size * count;
    // Any return other than the given length makes libcurl end the transfer, which then reaches
    // Finish.
    if (state.abortRequested) return 0;
    if (!state.bodyStarted && !BeginBody(state)) return 0;
    state.lastActivity = engine::Clock::Get().Now();
    // An error page must not end up in the target file. The bytes are reported as taken so the
    // transfer runs to its end and Finish can report the HTTP status.
    if (!state.writeBody && state.options.sink == BodySink::File) return length;
    if (state.writeBody && !WithinLimits(state, length)) return 0;
    switch (state.options.sink) {
        case BodySink::None: break;
        case BodySink::Memory: {
            std::lock_guard lock(state.mutex);
            // Holds for error bodies too, which a memory sink keeps although WithinLimits is
            // skipped for them.
            if (state.body.size() + length > state.options.maxMemoryBody) {
                state.localKind = ErrorKind::TooLarge;
                state.localError = "the body is larger than the allowed size";
                return 0;
            }
            state.body.append(data, length);
            break;
        }
        case BodySink::Stream: {
            std::lock_guard lock(state.mutex);
            // The test comes before the append, so the unread part can pass streamBufferBytes by
            // up to one piece: with a limit of 65536, 65000 unread and 16384 arriving are accepted
            // and give 81384.
            if (state.body.size() - state.streamRead >= state.options.streamBufferBytes) {
                state.streamPaused = true;
                // libcurl keeps the refused piece and hands it over again after the unpause, so it
                // must be neither stored nor counted now.
                return CURL_WRITEFUNC_PAUSE;
            }
            state.body.append(data, length);
            state.downloaded += static_cast<std::int64_t>(length);
            state.changed.notify_all();
            return length;
        }
        case BodySink::File:
            if (state.pendingLimit == 0) SizePending(state);
            if (!GatherForFile(state, data, length)) return 0;
            break;
    }
    PublishReceived(state, length);
    return length;
}

// Copies the worker's private parsing fields into the ones callers read, all under one lock, so
// nobody sees the status of one answer with the headers of another. After a redirect the next
// answer replaces them.
void PublishHeaders(RequestState& state) {
    std::lock_guard lock(state.mutex);
    state.status = state.parsingStatus;
    state.headers = state.parsingHeaders;
    state.contentLength = -1;
    state.headersArrived = true;
    // Waiters cannot go on until the lock is released at the end, so they still see the content
    // length set below.
    state.changed.notify_all();
    auto it = state.headers.find("content-length");
    // A HEAD answer states a length but sends no body, so its length stays out of the progress and
    // limit figures; the header itself remains readable.
    if (it != state.headers.end() && !state.options.headOnly) {
        try {
            // stoll throws on text that is not a number or does not fit; the length then counts as
            // unknown.
            state.contentLength = std::stoll(it->second);
        } catch (...) {
            state.contentLength = -1;
        }
    }
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<RequestState*>(user);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    state.lastActivity = engine::Clock::Get().Now();
    // A status line opens a new answer, as after a redirect or an interim 100, so headers of the
    // previous one must not leak into it.
    if (line.rfind("HTTP/", 0) == 0) {
        state.parsingHeaders.clear();
        state.parsingStatus = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            // Takes the three characters after the first space, so "HTTP/1.1 206 Partial Content"
            // gives 206. They are copied because libcurl's header data has no terminating zero.
            state.parsingStatus = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        }
        return length;
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) {
        // Interim answers below 200 are not published, since the real answer follows. Returning 0
        // when the length is refused ends the transfer before its body.
        if (state.parsingStatus >= 200) {
            PublishHeaders(state);
            if (!AcceptAnnouncedLength(state)) return 0;
        }
        return length;
    }
    auto colon = trimmed.find(':');
    if (colon != std::string::npos) {
        // Names are lowered because HTTP header names ignore case and the lookups use
        // "content-length" and "content-range". A repeated header keeps its last value.
        state.parsingHeaders[Lower(trimmed.substr(0, colon))] = Trim(trimmed.substr(colon + 1));
    }
    return length;
}

void Configure(RequestState& state) {
    CURL* easy = state.easy;
    const auto& o = state.options;
    curl_easy_setopt(easy, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.curlError);
    // Stops libcurl from using signals for time-outs, which does not work well in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    // Larger reads mean fewer read calls per file (the default buffer is
    // 16 KiB). Not under a rate limit, which large reads overshoot.
    if (o.sink == BodySink::File && o.maxBytesPerSecond <= 0)
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to another scheme, such as a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
    // For libcurl a total time of 0 means no limit; a silent transfer is then ended by the stall
    // check.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(o.totalTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (o.headOnly) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (o.postBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.postBody->size()));
        // libcurl keeps this pointer and does not copy the data, so the body in the state's
        // options must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, o.postBody->data());
        state.headerList = curl_slist_append(state.headerList, ("Content-Type: " + o.postContentType).c_str());
    }
    if (!o.reuseConnection) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    if (o.maxBytesPerSecond > 0) {
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(o.maxBytesPerSecond));
    }
    if (o.rangeFrom) {
        // From 500 to 999 gives "bytes=500-999"; a negative rangeTo gives "bytes=500-", up to the
        // end of the file.
        std::string range = std::to_string(std::max<std::int64_t>(0, *o.rangeFrom)) + "-";
        if (o.rangeTo >= 0) range += std::to_string(o.rangeTo);
        state.headerList = curl_slist_append(state.headerList, ("Range: bytes=" + range).c_str());
        // If the remote file no longer matches this validator, the server answers 200 with the
        // whole file, which BeginBody then restarts or refuses.
        if (!o.ifRange.empty()) {
            state.headerList = curl_slist_append(state.headerList, ("If-Range: " + o.ifRange).c_str());
        }
    }
    for (const auto& header : o.headers) {
        state.headerList = curl_slist_append(state.headerList, header.c_str());
    }
    // libcurl uses the list without copying it, so FinishState frees it only after the easy handle
    // is gone.
    if (state.headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);
}

}  // namespace

namespace detail {

Worker::Worker() {
    InitCurlOnce();
    _multi = curl_multi_init();
}

// The thread must be joined before the multi handle it uses is freed. Shutdown returns at once if
// that has already happened.
Worker::~Worker() {
    Shutdown();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void Worker::Launch() {
    _thread = std::thread([this] { Run(); });
}

// The wake-up cuts short the worker's wait. The join lasts until Run has ended all queued and
// active requests, so no end callback comes from this thread afterwards.
void Worker::Shutdown() {
    if (!_thread.joinable()) return;
    _stopping = true;
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    _thread.join();
}

// Pushed before the wake-up: the other way round, the worker could wake, find nothing and wait
// again.
void Worker::Push(Command command) {
    _commands.Push(std::move(command));
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void Worker::Submit(std::shared_ptr<RequestState> state) {
    state->worker = weak_from_this();
    // Counted before the push, because the worker may finish the request and count it down before
    // this method returns.
    ++_activeCount;
    Push(Add{std::move(state)});
}

void Worker::RequestAbort(const std::shared_ptr<RequestState>& state) { Push(Cancel{state}); }

void Worker::RequestUnpause(const std::shared_ptr<RequestState>& state) { Push(Unpause{state}); }

// At least 1, since libcurl reads 0 as "no limit".
void Worker::SetHostLimit(int limit) { Push(Limit{std::max(1, limit), false}); }

void Worker::SetTotalLimit(int limit) { Push(Limit{std::max(1, limit), true}); }

// The map holds -1 for one exclusive writer or the number of sharing ones. Two AtOffset parts of
// one file give 2, and an Append or Truncate is refused until both are released. A refusal changes
// nothing.
bool Worker::ClaimFile(const std::string& key, bool exclusive) {
    std::lock_guard lock(_filesMutex);
    auto it = _files.find(key);
    if (it == _files.end()) {
        _files[key] = exclusive ? -1 : 1;
        return true;
    }
    if (exclusive || it->second < 0) return false;
    ++it->second;
    return true;
}

// The last sharing writer removes the entry, so a key in the map always means that the file is in
// use.
void Worker::ReleaseFile(const std::string& key, bool exclusive) {
    std::lock_guard lock(_filesMutex);
    auto it = _files.find(key);
    if (it == _files.end()) return;
    if (exclusive || it->second <= 1) {
        _files.erase(it);
    } else {
        --it->second;
    }
}

void Worker::Run() {
    auto* multi = static_cast<CURLM*>(_multi);
    while (!_stopping) {
        for (auto& command : _commands.TakeAll()) Apply(command);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            // Both values are read from the message before the call, which matters because
            // removing the easy handle in there makes the message invalid.
            if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
        }
        CheckStalls();
        // Waits for network activity or a wake-up, but at most 50 ms, so stalls and old gathered
        // bytes are still checked when nothing happens.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    // Requests still in the queue never began, yet their callers wait for an end. The other
    // commands have no one waiting and are dropped.
    for (auto& command : _commands.TakeAll()) {
        if (auto* add = std::get_if<Add>(&command)) {
            FinishState(add->state, ErrorKind::Aborted, "the HTTP client was shut down");
        }
    }
    // FinishState removes the entry from the map, which moves the loop forward; the copied pointer
    // keeps the state alive meanwhile.
    while (!_active.empty()) {
        auto state = _active.begin()->second;
        FinishState(state, ErrorKind::Aborted, "the HTTP client was shut down");
    }
}

void Worker::Apply(Command& command) {
    if (auto* add = std::get_if<Add>(&command)) {
        Begin(add->state);
    } else if (auto* cancel = std::get_if<Cancel>(&command)) {
        // A request that has already ended has no handle, so a late cancel does nothing.
        if (cancel->state->easy && _active.count(cancel->state->easy)) {
            FinishState(cancel->state, ErrorKind::Aborted, "aborted");
        }
    } else if (auto* unpause = std::get_if<Unpause>(&command)) {
        auto& state = *unpause->state;
        if (!state.easy || !_active.count(state.easy)) return;
        {
            std::lock_guard lock(state.mutex);
            state.streamPaused = false;
            state.unpauseQueued = false;
        }
        // Restarts the silence clock, so the time spent paused does not count as a stall.
        state.lastActivity = engine::Clock::Get().Now();
        // Called without the lock: libcurl may deliver the held piece from inside this call, and
        // OnBody takes the same mutex.
        curl_easy_pause(state.easy, CURLPAUSE_CONT);
    } else if (auto* limit = std::get_if<Limit>(&command)) {
        curl_multi_setopt(static_cast<CURLM*>(_multi),
                          limit->total ? CURLMOPT_MAX_TOTAL_CONNECTIONS : CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(limit->value));
    }
}

void Worker::Begin(const std::shared_ptr<RequestState>& state) {
    // Catches an abort made while the request was still queued, before any connection is opened.
    if (state->abortRequested) {
        FinishState(state, ErrorKind::Aborted, "aborted");
        return;
    }
    state->easy = curl_easy_init();
    if (!state->easy) {
        FinishState(state, ErrorKind::Other, "cannot make a transfer");
        return;
    }
    Configure(*state);
    state->lastActivity = engine::Clock::Get().Now();
    // The map owns the state while libcurl holds raw pointers into it, so it is entered before the
    // handle is added.
    _active[state->easy] = state;
    curl_multi_add_handle(static_cast<CURLM*>(_multi), state->easy);
}

void Worker::Finish(CURL* easy, int code) {
    auto it = _active.find(easy);
    if (it == _active.end()) return;
    // A copy, not a reference: FinishState erases the map entry.
    auto state = it->second;
    const auto curlCode = static_cast<CURLcode>(code);
    // Written before the outcome is judged, so that a failure on the last bytes turns a complete
    // transfer into a failed one.
    FlushPending(*state);
    if (state->localKind != ErrorKind::None) {
        FinishState(state, state->localKind, state->localError);
        return;
    }
    if (state->abortRequested) {
        FinishState(state, ErrorKind::Aborted, "aborted");
        return;
    }
    if (curlCode != CURLE_OK) {
        std::string text = state->curlError[0] ? state->curlError : curl_easy_strerror(curlCode);
        FinishState(state, KindOfCurlCode(curlCode), std::move(text));
        return;
    }
    int status = 0;
    {
        std::lock_guard lock(state->mutex);
        status = state->status;
    }
    // OnBody never ran for an answer without a body, so the decision is made here. A resume
    // answered by an empty 200 must still empty the file.
    if (!state->bodyStarted && !BeginBody(*state)) {
        FinishState(state, state->localKind, state->localError);
        return;
    }
    // Anything below 400 ends without an error, including a redirect that was not followed, so
    // callers interested in that must look at the status.
    if (status >= 400) {
        FinishState(state, ErrorKind::HttpStatus, "HTTP " + std::to_string(status));
        return;
    }
    FinishState(state, ErrorKind::None, {});
}

void Worker::FinishState(const std::shared_ptr<RequestState>& state, ErrorKind kind,
                         std::string error) {
    if (state->easy) {
        // The handle leaves the multi handle before it is freed, and serves as the map key before
        // it is cleared.
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), state->easy);
        curl_easy_cleanup(state->easy);
        _active.erase(state->easy);
        state->easy = nullptr;
    }
    if (state->headerList) {
        curl_slist_free_all(state->headerList);
        state->headerList = nullptr;
    }
    if (state->fd >= 0) {
        // Bytes received before an abort or a stall are kept for a resume.
        FlushPending(*state);
        ReturnPending(*state);
        ::close(state->fd);
        state->fd = -1;
    }
    if (!state->busyKey.empty()) {
        // Released only after the descriptor is closed, so the next writer never overlaps with
        // this one.
        ReleaseFile(state->busyKey, state->exclusiveFile);
        state->busyKey.clear();
    }
    // Counted out before the end is published, so a caller woken by the
    // end never sees the transfer still counted.
    --_activeCount;
    {
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->kind = kind;
        state->error = std::move(error);
    }
    state->changed.notify_all();
    // Runs on the worker thread, outside the lock and after the end is published, so it can read
    // the final result.
    if (state->options.onEnded) state->options.onEnded();
}

namespace {

// libcurl leaves this time at 0 until the connection is made and the request is about to be sent.
bool Begun(CURL* easy) {
    curl_off_t pretransfer = 0;
    return curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0;
}

}  // namespace

void Worker::CheckStalls() {
    const auto now = engine::Clock::Get().Now();
    // Collected first and ended after the loop, because FinishState erases from the map being
    // walked.
    std::vector<std::shared_ptr<RequestState>> stalled;
    for (auto& [easy, state] : _active) {
        if (!state->pending.empty() && now - state->pendingSince >= kPendingMaxAge) FlushPending(*state);
        {
            std::lock_guard lock(state->mutex);
            if (state->streamPaused) {
                // Silence while paused is due to the reader, not the server.
                state->lastActivity = now;
                continue;
            }
        }
        // A transfer waiting for a free connection under the connection
        // limits has not begun: it is not stalled (a connect that hangs
        // ends by the connect time-out).
        if (!Begun(easy)) {
            state->lastActivity = now;
            continue;
        }
        const auto limit = state->options.stallTimeout;
        if (limit.count() > 0 && now - state->lastActivity > limit) stalled.push_back(state);
    }
    for (auto& state : stalled) {
        FinishState(state, ErrorKind::Timeout,
                    "no data for " + std::to_string(state->options.stallTimeout.count()) + " ms");
    }
}

}  // namespace detail

// The thread starts only after the shared pointer owns the worker, as the requests take weak
// references from it.
HttpClient::HttpClient() : _worker(std::make_shared<detail::Worker>()) { _worker->Launch(); }

// Stops the worker explicitly, since another owner of the shared pointer could keep its destructor
// from running here.
HttpClient::~HttpClient() { _worker->Shutdown(); }

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

HttpRequest HttpClient::Start(const RequestOptions& options) {
    if (options.url.empty()) return HttpRequest(FailedState(options, ErrorKind::Protocol, "no URL"));
    auto state = std::make_shared<RequestState>();
    state->options = options;
    if (options.sink == BodySink::File) {
        if (options.filePath.empty()) {
            return HttpRequest(FailedState(options, ErrorKind::File, "no target file"));
        }
        const bool exclusive = options.fileMode != FileMode::AtOffset;
        const std::string key = FileKey(options.filePath);
        // Claimed before opening, because opening with Truncate would already empty a file that
        // another transfer is writing.
        if (!_worker->ClaimFile(key, exclusive)) {
            return HttpRequest(FailedState(options, ErrorKind::File,
                                           "another transfer is writing " + options.filePath));
        }
        state->busyKey = key;
        state->exclusiveFile = exclusive;
        state->fd = OpenTarget(options, state->writePos);
        if (state->fd < 0) {
            // Read before the release, whose own work could change errno.
            const std::string reason = std::strerror(errno);
            _worker->ReleaseFile(key, exclusive);
            state->busyKey.clear();
            return HttpRequest(FailedState(options, ErrorKind::File,
                                           "cannot open " + options.filePath + ": " + reason));
        }
    }
    _worker->Submit(state);
    return HttpRequest(state);
}

// Queued like every other command, so it takes effect on the worker's next round and not before
// the call returns.
void HttpClient::SetMaxConnectionsPerHost(int limit) { _worker->SetHostLimit(limit); }

void HttpClient::SetMaxConnections(int limit) { _worker->SetTotalLimit(limit); }

// Includes requests still waiting in the queue, because they are counted when submitted.
std::size_t HttpClient::ActiveCount() const { return _worker->ActiveCount(); }

}  // namespace citadel::http
