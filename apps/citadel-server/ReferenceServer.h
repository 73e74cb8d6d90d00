// The reference game server: speaks the packet protocol on TCP, for the
// demo, the tests and people writing servers. One thread polls every
// connection. It answers heartbeats, echoes every other command back with a
// per-command sequence stamp, and obeys a few control commands that make it
// reply differently or misbehave (see ServerCommand).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace citadel::server {

// Control commands. Request bodies are text where a number is needed.
enum ServerCommand : std::int32_t {
    HEARTBEAT = 266,            // answered with a heartbeat (stamp 0, default body)
    ECHO_COMPRESSED = 0x7F01,   // the request body back, zlib-compressed
    ECHO_UNSEQUENCED = 0x7F02,  // the request body back with stamp 0
    GO_SILENT = 0x7F03,         // answers nothing on this connection from now on
    STALE_STAMPS = 0x7F04,      // four replies on this cmd stamped 5, 5, 4, 6; bodies "5","5","4","6"
    GARBAGE_HEADER = 0x7F05,    // 13 bytes of text where a header belongs, then more text
    HUGE_SIZE = 0x7F06,         // a header whose size field is 0x7FFFFFF0
    INFLATE_BOMB = 0x7F07,      // a compressed body inflating to 64 MiB, then "after-bomb" on ECHO_UNSEQUENCED
    RESET_MID_BODY = 0x7F08,    // half a packet, then a reset
    BURST = 0x7F09,             // body "N": N replies on this cmd in one write, stamps 1..N, bodies "1".."N"
    BIG_BODY = 0x7F0A,          // body "N": one reply on this cmd with an N-byte body
    SPLIT_HEADER = 0x7F0B,      // the reply's header alone, its body 200 ms later
    TWO_IN_ONE = 0x7F0C,        // two replies on this cmd in one write, bodies "first" and "second"
    BODILESS = 0x7F0D,          // a reply with size 9 and stamp 0
    CLOSE_NOW = 0x7F0E,         // closes the connection
};

// One line per control command ("  0x7F01  ..."), for --help.
std::string CommandSummary();

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: any free port
    // Where "what it receives" lines go; stdout when empty.
    std::function<void(const std::string&)> print;
};

class ReferenceServer {
public:
    explicit ReferenceServer(ServerOptions options);
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    // Binds and listens. False (and `error` set) when that fails.
    bool Listen(std::string* error = nullptr);
    int port() const;

    // Serves until Stop(); on the calling thread.
    void Run();
    // Serves on a thread of its own until Stop() or destruction.
    void Start();
    void Stop();

    // Connections accepted so far, heartbeats answered so far.
    int acceptedCount() const;
    int heartbeatCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace citadel::server
