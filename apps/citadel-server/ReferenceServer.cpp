/*
 * A TCP server that answers a client's packets, some properly and some malformed on purpose, to
 * exercise the client's network code. Listen binds the socket and must succeed first; then Run
 * serves on the calling thread, or Start on a thread of its own, until Stop. One poll loop owns
 * the peers: it feeds a peer's bytes to the client's decoder, passes the decoded requests to
 * Handle, runs delayed actions that are due and flushes the queued replies. The stop flag and the
 * two counters are atomic because other threads use them while the loop runs.
 */
#include "ReferenceServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "net/Inflate.h"
#include "net/SendPackData.h"
#include "net/Socket.h"
#include "net/TcpBuffer.h"
#include "net/TcpClientBase.h"

namespace citadel::server {

using GameFramework::Net::Bytes;
using GameFramework::Net::OptionalBytes;
using GameFramework::Net::SendPackData;
using GameFramework::Net::Socket;
using GameFramework::Net::SocketError;
using GameFramework::Net::TcpBuffer;
using Clock = std::chrono::steady_clock;

namespace {

// One decoded packet waiting for Handle. An absent body differs from an empty one: BodyText prints
// "(none)" for the first and nothing for the second.
struct Request {
    std::int32_t cmd;
    std::int32_t stamp;
    OptionalBytes body;
};

std::string BodyText(const OptionalBytes& body) {
    if (!body) return "(none)";
    std::string text;
    // Each byte yields one character, so the text's size counts bytes: 64 are shown whole, a 65th
    // adds "...". Bytes outside printable ASCII become dots, which keeps a log entry on one line.
    for (const std::uint8_t c : *body) {
        if (text.size() >= 64) {
            text += "...";
            break;
        }
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return text;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Copies the body into a string because strtol needs a terminating zero. Leading digits are
// enough, so "12abc" is 12, while "abc" or no body gives the fallback. Negative and huge values
// pass through; the callers clamp them.
long NumberIn(const OptionalBytes& body, long fallback) {
    if (!body || body->empty()) return fallback;
    const std::string text(body->begin(), body->end());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : value;
}

// Built on first use and kept, so that just one request pays for compressing 64 MiB.
const Bytes& BombBody() {
    static const Bytes bomb = [] {
        const Bytes zeros(64u * 1024u * 1024u, 0);
        return GameFramework::Net::DeflateZlib(zeros.data(), zeros.size(), 9);
    }();
    return bomb;
}

// A header with a size field of our choosing and no real body behind it.
Bytes RawHeader(std::int32_t size, std::int32_t cmd, std::int32_t stamp) {
    // Size at 0, command at 4 and stamp at 8, big-endian, then the compression flag at 12, left 0.
    // The size counts what follows its own four bytes, so a packet without a body says 9: 4 + 4 +
    // 1.
    Bytes wire(TcpBuffer::HEAD_SIZE, 0);
    const auto put = [&wire](std::size_t at, std::int32_t v) {
        const auto b = GameFramework::Net::IntToBigEndian(v);
        std::copy(b.begin(), b.end(), wire.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, size);
    put(4, cmd);
    put(8, stamp);
    return wire;
}

}  // namespace

// Mirrors the switch in Handle; a new command needs an entry in both.
std::string CommandSummary() {
    static const std::pair<std::int32_t, const char*> kCommands[] = {
        {HEARTBEAT, "heartbeat: answered with a heartbeat (stamp 0, default body)"},
        {ECHO_COMPRESSED, "the body back, zlib-compressed"},
        {ECHO_UNSEQUENCED, "the body back with stamp 0"},
        {GO_SILENT, "answer nothing on this connection from now on"},
        {STALE_STAMPS, "four replies stamped 5, 5, 4, 6 (bodies \"5\" \"5\" \"4\" \"6\")"},
        {GARBAGE_HEADER, "text where a header belongs"},
        {HUGE_SIZE, "a header whose size field is 0x7FFFFFF0"},
        {INFLATE_BOMB, "a compressed body inflating to 64 MiB, then \"after-bomb\""},
        {RESET_MID_BODY, "half a packet, then a connection reset"},
        {BURST, "body \"N\": N replies in one write, stamps 1..N"},
        {BIG_BODY, "body \"N\": one reply with an N-byte body"},
        {SPLIT_HEADER, "the reply's header alone, its body 200 ms later"},
        {TWO_IN_ONE, "two replies in one write, \"first\" and \"second\""},
        {BODILESS, "a reply with size 9 and stamp 0 (no body)"},
        {CLOSE_NOW, "close the connection"},
    };
    std::string text = "Commands (any other is echoed with a per-command sequence stamp):\n";
    char line[160];
    for (const auto& [cmd, what] : kCommands) {
        std::snprintf(line, sizeof line, "  0x%04X  %s\n", static_cast<unsigned>(cmd), what);
        text += line;
    }
    return text;
}

// One client connection. It decodes with the client's own decoder, which
// needs a connection to report to: this peer is that connection.
class Peer final : public GameFramework::Net::TcpClientBase {
public:
    Peer(int id, Socket s) : TcpClientBase(id), socket(std::move(s)), decoder(*this) {}

    using TcpClientBase::EnqueueEvent;
    bool isConnected() const override { return !closing; }
    // Stores the request and no more; Read handles the batch once the decoder has returned, so
    // replies are not produced in the middle of decoding.
    void EnqueueEvent(std::int32_t cmd, std::int32_t stamp, OptionalBytes body) override {
        received.push_back({cmd, stamp, std::move(body)});
    }

    // While a packet is split across time, later replies wait behind it so
    // the stream stays in order.
    void Queue(const Bytes& bytes) {
        Bytes& to = holding ? held : out;
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    // From here on Queue collects in `held`. Call it after queueing the part that is to go out at
    // once, or that part waits too.
    void HoldLater() { holding = true; }
    void Release(const Bytes& rest) {
        // Cleared first, or the Queue calls below would append to `held` again. The missing rest
        // goes out ahead of the replies that waited for it.
        holding = false;
        Queue(rest);
        Queue(held);
        held.clear();
    }
    void Later(int ms, std::function<void(Peer&)> action) {
        delayed.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(action)});
    }
    // Counts per command from 1: two requests of one command get 1 and 2, and another command
    // starts at 1 again.
    std::int32_t NextStamp(std::int32_t cmd) { return ++sequence[cmd]; }

    void Reply(std::int32_t cmd, std::int32_t stamp, OptionalBytes body, bool compress = false) {
        // An absent body has nothing to compress and takes the plain path. Otherwise TransBytes
        // wraps bytes that are already deflated, and the flag at offset 12 marks them as
        // compressed.
        if (compress && body) {
            Bytes packed = GameFramework::Net::DeflateZlib(body->data(), body->size());
            Bytes wire = SendPackData::TransBytes(cmd, std::move(packed), stamp);
            wire[12] = 1;
            Queue(std::move(wire));
            return;
        }
        Queue(SendPackData::TransBytes(cmd, std::move(body), stamp));
    }

    Socket socket;
    TcpBuffer decoder;
    std::vector<Request> received;
    Bytes out;
    struct Delayed {
        Clock::time_point due;
        std::function<void(Peer&)> action;
    };
    std::vector<Delayed> delayed;
    std::map<std::int32_t, std::int32_t> sequence;
    Bytes held;
    bool holding = false;
    bool silent = false;
    bool closing = false;
};

struct ReferenceServer::Impl {
    ServerOptions options;
    Socket listener;
    int wake = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::atomic<int> heartbeats{0};
    std::thread thread;
    // Touched by the loop alone, so it needs no lock. unique_ptr keeps a Peer at one address,
    // which its decoder and the raw pointers in Loop depend on.
    std::map<int, std::unique_ptr<Peer>> peers;
    int nextId = 1;

    void Print(const std::string& line) {
        if (options.print) {
            options.print(line);
        } else {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    }

    void Accept() {
        // The listener is non-blocking, so this accepts until nothing is waiting; any other error
        // also ends it, and a later poll tries again.
        for (;;) {
            const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            const int id = nextId++;
            auto peer = std::make_unique<Peer>(id, Socket(fd));
            Print("connection " + std::to_string(id) + " from " + peer->socket.PeerText());
            peers.emplace(id, std::move(peer));
            accepted.fetch_add(1);
        }
    }

    void Handle(Peer& peer, Request& req) {
        Print("connection " + std::to_string(peer.tcpId) + " received cmd " + std::to_string(req.cmd) + " stamp " +
              std::to_string(req.stamp) + " body " + BodyText(req.body));
        // Comes after the log line, so a silent connection still shows what it receives, but its
        // heartbeats are no longer counted.
        if (peer.silent) return;
        switch (req.cmd) {
            case HEARTBEAT:
                heartbeats.fetch_add(1);
                peer.Queue(SendPackData::headPackBytes());
                break;
            case ECHO_COMPRESSED:
                peer.Reply(req.cmd, peer.NextStamp(req.cmd), std::move(req.body), true);
                break;
            case ECHO_UNSEQUENCED:
                peer.Reply(req.cmd, 0, std::move(req.body));
                break;
            case GO_SILENT:
                peer.silent = true;
                break;
            case STALE_STAMPS:
                for (const int s : {5, 5, 4, 6}) peer.Reply(req.cmd, s, TextBytes(std::to_string(s)));
                break;
            case GARBAGE_HEADER:
                // Read as a header, the first four letters "GARB" give a size of 0x47415242, about
                // 1.2 billion bytes.
                peer.Queue(TextBytes("GARBAGE!HEAD!and more text that is no packet"));
                break;
            case HUGE_SIZE:
                peer.Queue(RawHeader(0x7FFFFFF0, req.cmd, 0));
                break;
            case INFLATE_BOMB: {
                Bytes wire = SendPackData::TransBytes(req.cmd, BombBody(), 0);
                wire[12] = 1;
                peer.Queue(std::move(wire));
                peer.Reply(req.cmd, 0, TextBytes("after-bomb"));
                break;
            }
            case RESET_MID_BODY: {
                // Announces 1000 body bytes and sends 100, so the receiver still waits for 900
                // when the reset comes.
                Bytes wire = RawHeader(9 + 1000, req.cmd, 0);
                wire.resize(wire.size() + 100, 0x55);
                peer.Queue(std::move(wire));
                peer.Later(150, [](Peer& p) {
                    // Linger switched on with a time of 0 makes the close send a reset instead of
                    // an orderly end. The delay gives the partial packet time to leave first.
                    const linger hard{1, 0};
                    ::setsockopt(p.socket.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                    p.closing = true;
                });
                break;
            }
            case BURST: {
                // A body that is no number counts as 1, 0 sends nothing, and the cap bounds the
                // output buffer. The stamps are the loop's own and do not advance the command's
                // sequence.
                const long n = std::clamp(NumberIn(req.body, 1), 0L, 100000L);
                for (long i = 1; i <= n; ++i) {
                    peer.Reply(req.cmd, static_cast<std::int32_t>(i), TextBytes(std::to_string(i)));
                }
                break;
            }
            case BIG_BODY: {
                const long n = std::clamp(NumberIn(req.body, 0), 0L, 64L * 1024 * 1024);
                Bytes body(static_cast<std::size_t>(n));
                for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>('a' + i % 26);
                peer.Reply(req.cmd, peer.NextStamp(req.cmd), std::move(body));
                break;
            }
            case SPLIT_HEADER: {
                Bytes wire = SendPackData::TransBytes(req.cmd, std::move(req.body), peer.NextStamp(req.cmd));
                // The header has to be queued before HoldLater diverts what follows into `held`.
                // The lambda keeps its own copy of the body, since `wire` is gone by the time it
                // runs.
                peer.Queue(Bytes(wire.begin(), wire.begin() + TcpBuffer::HEAD_SIZE));
                peer.HoldLater();
                Bytes rest(wire.begin() + TcpBuffer::HEAD_SIZE, wire.end());
                peer.Later(200, [rest](Peer& p) { p.Release(rest); });
                break;
            }
            case TWO_IN_ONE:
                peer.Reply(req.cmd, peer.NextStamp(req.cmd), TextBytes("first"));
                peer.Reply(req.cmd, peer.NextStamp(req.cmd), TextBytes("second"));
                break;
            case BODILESS:
                peer.Queue(RawHeader(9, req.cmd, 0));
                break;
            case CLOSE_NOW:
                peer.closing = true;
                break;
            default:
                peer.Reply(req.cmd, peer.NextStamp(req.cmd), std::move(req.body));
                break;
        }
    }

    void Read(Peer& peer) {
        // A socket error ends the connection; a bad packet is logged and the connection stays.
        // Either way the requests decoded before the exception are still handled below.
        try {
            peer.decoder.TryGetSocketData(peer.socket);
        } catch (const SocketError& e) {
            Print("connection " + std::to_string(peer.tcpId) + " lost: " + e.what());
            peer.closing = true;
        } catch (const std::exception& e) {
            Print("connection " + std::to_string(peer.tcpId) + " sent a bad packet: " + e.what());
        }
        auto requests = std::move(peer.received);
        peer.received.clear();
        for (auto& req : requests) Handle(peer, req);
    }

    static void Flush(Peer& peer) {
        while (!peer.out.empty()) {
            // MSG_DONTWAIT keeps a slow receiver from blocking the other peers, and MSG_NOSIGNAL
            // turns a write to a closed connection into an error instead of SIGPIPE. What does not
            // fit stays in `out` for a later round.
            const ssize_t n = ::send(peer.socket.fd(), peer.out.data(), peer.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                peer.out.erase(peer.out.begin(), peer.out.begin() + n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            peer.closing = true;
            return;
        }
    }

    static void RunDue(Peer& peer) {
        const auto now = Clock::now();
        // Moved aside first, since an action may call Later, which appends to `delayed` while this
        // loop runs. Entries not yet due go back in.
        auto due = std::move(peer.delayed);
        peer.delayed.clear();
        for (auto& d : due) {
            if (d.due <= now) {
                d.action(peer);
            } else {
                peer.delayed.push_back(std::move(d));
            }
        }
    }

    int PollTimeout() const {
        // The longest wait. An action due in 30 ms makes it 30; an overdue one goes negative and
        // is raised to 0, because poll takes a negative timeout as forever.
        auto wait = std::chrono::milliseconds(100);
        const auto now = Clock::now();
        for (const auto& [id, peer] : peers) {
            for (const auto& d : peer->delayed) {
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(d.due - now));
            }
        }
        return static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
    }

    void Loop() {
        while (!stopping.load()) {
            // Slots 0 and 1 are the listener and the wake handle, so order[i] sits at fds[i + 2].
            // Peers accepted in this round have no slot yet and wait for the next.
            std::vector<pollfd> fds{{listener.fd(), POLLIN, 0}, {wake, POLLIN, 0}};
            std::vector<Peer*> order;
            for (auto& [id, peer] : peers) {
                // POLLOUT is asked for just while data waits; an idle socket is usually writable
                // and would turn the loop into a busy one.
                const short events = static_cast<short>(POLLIN | (peer->out.empty() ? 0 : POLLOUT));
                fds.push_back({peer->socket.fd(), events, 0});
                order.push_back(peer.get());
            }
            ::poll(fds.data(), fds.size(), PollTimeout());
            if (fds[0].revents & POLLIN) Accept();
            for (std::size_t i = 0; i < order.size(); ++i) {
                Peer& peer = *order[i];
                if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) Read(peer);
                // Runs whatever poll reported, as delays go by time; the Flush after it sends what
                // was queued in this round without waiting for another.
                RunDue(peer);
                Flush(peer);
            }
            // Removal waits until the pass is over, since `order` points at the peers. A closing
            // peer has had its Flush by then, so replies queued before CLOSE_NOW get one attempt.
            std::erase_if(peers, [this](const auto& entry) {
                if (!entry.second->closing) return false;
                Print("connection " + std::to_string(entry.first) + " closed");
                return true;
            });
        }
    }
};

ReferenceServer::ReferenceServer(ServerOptions options) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ReferenceServer::~ReferenceServer() {
    // Joins the loop thread before the wake handle it polls is closed.
    Stop();
    if (_impl->wake >= 0) ::close(_impl->wake);
}

// Takes numeric addresses alone, so no name lookup can delay the start. getaddrinfo returns error
// codes of its own, which is why its failure does not go through `fail` and errno.
bool ReferenceServer::Listen(std::string* error) {
    const auto fail = [error](const std::string& text) {
        if (error) *error = text + ": " + GameFramework::Net::ErrorText(errno);
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(_impl->options.port);
    if (::getaddrinfo(_impl->options.bind.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        if (error) *error = "not a numeric address: " + _impl->options.bind;
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    Socket listener(fd);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0) return fail("bind " + _impl->options.bind + ":" + port);
    if (::listen(fd, 128) != 0) return fail("listen");
    // With port 0 the system picks a free port, so the real one is read back for port().
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _impl->boundPort = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    _impl->listener = std::move(listener);
    return true;
}

int ReferenceServer::port() const { return _impl->boundPort; }
int ReferenceServer::acceptedCount() const { return _impl->accepted.load(); }
int ReferenceServer::heartbeatCount() const { return _impl->heartbeats.load(); }

// Unlike Start it does not clear `stopping`, so a Stop that came first makes it return at once.
void ReferenceServer::Run() { _impl->Loop(); }

void ReferenceServer::Start() {
    _impl->stopping = false;
    _impl->thread = std::thread([this] { _impl->Loop(); });
}

// The flag is set before the wake-up write, so the loop finds it as soon as poll returns. Repeated
// calls are allowed, as joinable() guards the join. `print` runs on the loop thread and must not
// call this after Start: a thread cannot join itself.
void ReferenceServer::Stop() {
    _impl->stopping = true;
    const std::uint64_t one = 1;
    if (_impl->wake >= 0) [[maybe_unused]] auto ignored = ::write(_impl->wake, &one, sizeof one);
    if (_impl->thread.joinable()) _impl->thread.join();
}

}  // namespace citadel::server
