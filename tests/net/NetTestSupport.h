// Shared by the connection tests: the reference server on 127.0.0.1 inside
// the test, and a frame pump that drives a connection's per-frame handler.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReferenceServer.h"
#include "net/TcpGameClientX.h"
#include "platform/engine/EngineLog.h"
#include "support/WaitFor.h"

namespace citadel::testing {

class LoopbackServer {
public:
    // Listening can fail, for example on an address that is not available. The failure is kept in
    // _listening instead of thrown, so tests assert listening() before they use the port.
    explicit LoopbackServer(std::string bind = "127.0.0.1") {
        server::ServerOptions options;
        options.bind = std::move(bind);
        // The server may print while the test reads, so both sides take the lock. The callback
        // captures this, so the object must stay in place; its mutex already rules out copying and
        // moving.
        options.print = [this](const std::string& line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        };
        _server = std::make_unique<server::ReferenceServer>(std::move(options));
        _listening = _server->Listen();
        // Start follows a successful Listen, so no server is started without a listening socket.
        if (_listening) _server->Start();
    }
    bool listening() const { return _listening; }
    int port() const { return _server->port(); }
    server::ReferenceServer& server() { return *_server; }
    // Returns a copy taken under the lock, so the caller can walk it while the server goes on
    // printing.
    std::vector<std::string> lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
    // Declared after the mutex and the lines so that it is destroyed before them: its print
    // callback uses both for as long as the server lives.
    std::unique_ptr<server::ReferenceServer> _server;
    bool _listening = false;
};

// What a connection handed to its callbacks, in order.
struct Received {
    // Statuses and packets are kept in separate lists, each in its own order of arrival.
    std::vector<std::string> statuses;
    struct Packet {
        std::int32_t cmd;
        GameFramework::Net::OptionalBytes body;
    };
    std::vector<Packet> packets;

    std::string BodyText(std::size_t i) const {
        const auto& b = packets.at(i).body;
        return b ? std::string(b->begin(), b->end()) : "<none>";
    }
    bool Has(const std::string& status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
};

// The callbacks hold a reference to into, so it must outlive the client. The connection id and the
// status message are not recorded.
inline std::shared_ptr<GameFramework::Net::TcpGameClientX> MakeClient(Received& into, std::int32_t id = 1) {
    auto client = std::make_shared<GameFramework::Net::TcpGameClientX>(id);
    client->SetMsgCallBack(
        [&into](std::int32_t, std::int32_t cmd, const GameFramework::Net::OptionalBytes& body) {
            into.packets.push_back({cmd, body});
        },
        [&into](std::int32_t, const std::string& status, const std::string&) { into.statuses.push_back(status); });
    return client;
}

// Runs frames of `frameSeconds` until `done` or a wall-clock bound (a
// failing test ends instead of hanging). True when `done` became true.
inline bool PumpUntil(GameFramework::Net::TcpGameClientX& client, const std::function<bool()>& done,
                      float frameSeconds = 0.001f, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        client.OnTimerHandler(frameSeconds);
        // Queued log entries are delivered here as well, since no frame driver runs in these
        // tests.
        engine::EngineLog::DeliverQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace citadel::testing
