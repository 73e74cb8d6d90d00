// One connection against the reference server on the loopback interface:
// connect, status events, the stamp filter and the stream cutting over a real
// socket, the heartbeat, the silence cut on the injectable clock, the
// per-frame drain limit, and every hostile behaviour the server can put on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/TcpBuffer.h"
#include "support/LogCapture.h"

namespace {

using namespace GameFramework::Net;
using citadel::server::ServerCommand;
using citadel::testing::LogCapture;
using citadel::testing::LoopbackServer;
using citadel::testing::MakeClient;
using citadel::testing::PumpUntil;
using citadel::testing::Received;
using citadel::testing::WaitFor;
using namespace std::chrono_literals;

// Status names as the callback receives them. The fail event ends an attempt that never connected;
// the disconnect event ends an established connection.
constexpr const char* kSucceed = "event_connection_succeed";
constexpr const char* kFail = "event_connection_fail";
constexpr const char* kDisconnect = "event_disconnect";

// Copies the characters only, without a terminating zero.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One server and one client, whose callbacks record into `got`. Nothing is delivered by itself:
// tests run the client's frames through PumpUntil or OnTimerHandler, and can therefore hold events
// back by not pumping.
class ConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // Short passes keep the tests fast; the heartbeat is off unless a
        // test is about it, so that its replies do not mix with the others.
        TcpGameClientX::SetPassInterval(1ms);
        client = MakeClient(got);
        // At one pass per millisecond this is about twelve days, far beyond any test.
        client->tickNum = 1 << 30;
    }
    void TearDown() override {
        // The client keeps a reference to `got`, so it is released before the fixture's members
        // go.
        client.reset();
        // The interval is static and would otherwise carry over into later tests.
        TcpGameClientX::SetPassInterval(24ms);
    }

    // Leaves exactly one status in `got`, which later comparisons count on. A failed ASSERT
    // returns only from this helper, so the calling test continues.
    void ConnectAndWait() {
        client->Connect("127.0.0.1", server.port());
        ASSERT_TRUE(PumpUntil(*client, [&] { return !got.statuses.empty(); }));
        ASSERT_EQ(got.statuses, (std::vector<std::string>{kSucceed}));
    }
    bool PumpPackets(std::size_t count) {
        // At least, not exactly: one frame can deliver several packets.
        return PumpUntil(*client, [&] { return got.packets.size() >= count; });
    }

    LoopbackServer server;
    Received got;
    std::shared_ptr<TcpGameClientX> client;
};

TEST_F(ConnectionTest, ASuccessfulConnectIsReportedOnceAndTheFirstSendCarriesStampTwo) {
    // The stamp starts at 1 and moves only when a packet is queued, so the two sends after
    // connecting return 2 and 3.
    EXPECT_EQ(client->Send(1000, Text("early")), 1) << "disconnected: the stamp stays and nothing is queued";
    ConnectAndWait();
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->Send(1000, Text("hello")), 2);
    EXPECT_EQ(client->SendString(1000, "again"), 3);
    ASSERT_TRUE(PumpPackets(2));
    EXPECT_EQ(got.BodyText(0), "hello");
    EXPECT_EQ(got.BodyText(1), "again");
    // Extra frames give a repeated success event the chance to appear.
    for (int i = 0; i < 20; ++i) client->OnTimerHandler(0.02f);
    EXPECT_EQ(got.statuses, (std::vector<std::string>{kSucceed}));
    const auto lines = server.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "connection 1 received cmd 1000 stamp 2 body hello"),
              lines.end());
    EXPECT_EQ(server.server().acceptedCount(), 1);
}

// A raw socket on the loopback interface standing in for a server that
// misbehaves below the protocol: bound but not listening (connects are
// refused), listening with a full accept queue (connects never complete), or
// accepting and never reading.
class RawPeer {
public:
    enum Kind { Refusing, Full, Deaf };
    explicit RawPeer(Kind kind) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system chooses a free one, and getsockname reads it back for
        // the tests.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // The socket stays open without listening: the port remains reserved, yet connects to it
        // are refused.
        if (kind == Refusing) return;
        ::listen(_fd, kind == Full ? 0 : 4);
        if (kind == Full) {
            // Backlog 0 holds one connection; this one fills it.
            _filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(_filler, reinterpret_cast<sockaddr*>(&addr), len);
        }
    }
    ~RawPeer() {
        if (_filler >= 0) ::close(_filler);
        if (_accepted >= 0) ::close(_accepted);
        ::close(_fd);
    }
    // Takes the waiting connection (and still never reads it).
    void Accept() { _accepted = ::accept(_fd, nullptr, nullptr); }
    // Bytes the accepted connection holds unread.
    int Unread() const {
        int waiting = 0;
        ::ioctl(_accepted, FIONREAD, &waiting);
        return waiting;
    }
    // The object owns its descriptors; a copy would close them a second time.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    int port = 0;

private:
    int _fd = -1;
    int _filler = -1;
    int _accepted = -1;
};

TEST_F(ConnectionTest, ARefusedConnectEndsInConnectionFailWithNoReason) {
    RawPeer refusing(RawPeer::Refusing);
    client->Connect("127.0.0.1", refusing.port);
    ASSERT_TRUE(PumpUntil(*client, [&] { return !got.statuses.empty(); }));
    EXPECT_EQ(got.statuses, (std::vector<std::string>{kFail}));
    // The failure event is all there is; a refused connect leaves no disconnect message.
    EXPECT_EQ(client->disConnectMsg(), "");
    EXPECT_FALSE(client->isConnected());
}

TEST_F(ConnectionTest, AConnectWithoutCompletionFailsOnTheFirstFrameAfterFiveSecondsOfFrames) {
    RawPeer full(RawPeer::Full);
    client->Connect("127.0.0.1", full.port);
    // 0.5 s frames add up exactly: ten of them are 5000 ms, which is not yet more.
    for (int i = 0; i < 10; ++i) {
        client->OnTimerHandler(0.5f);
        // The timeout counts the frame times passed in, not real time; the short sleep only lets
        // the background work run meanwhile.
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(got.statuses.empty());
    // 1 is the status while the attempt is pending; it is back at 0 once the attempt has failed.
    EXPECT_EQ(client->connectStatus(), 1);
    client->OnTimerHandler(0.5f);
    // The frame before this one brings the sum to 5500 ms, past the limit. This one leaves room
    // for a queued status to be delivered.
    client->OnTimerHandler(0.5f);
    EXPECT_EQ(got.statuses, (std::vector<std::string>{kFail}));
    EXPECT_EQ(client->connectStatus(), 0);
}

TEST_F(ConnectionTest, ACompletionAfterItsAttemptEndedChangesNothing) {
    // Close, or a second Connect, lands after the socket connected but before
    // any frame took the completion over.
    const std::function<void()> endings[] = {[&] { client->Close(); },
                                             [&] { client->Connect("127.0.0.1", server.port()); }};
    // The server's counter runs on across both endings, so the expected value has to as well.
    int accepted = 0;
    for (const auto& end : endings) {
        got.statuses.clear();
        client->Connect("127.0.0.1", server.port());
        // Waits without running frames, because a frame could take the completion over before the
        // ending under test.
        ASSERT_TRUE(WaitFor([&] { return server.server().acceptedCount() == accepted + 1; }));
        ++accepted;
        // The server has accepted, but the client's own side may need a moment more to notice.
        std::this_thread::sleep_for(20ms);
        end();
        // Ten frames of 0.5 s are exactly 5000 ms, not yet over the limit, so no status may have
        // appeared.
        for (int i = 0; i < 10; ++i) client->OnTimerHandler(0.5f);
        EXPECT_TRUE(got.statuses.empty());
        EXPECT_FALSE(client->isConnected());
        client->OnTimerHandler(0.5f);
        client->OnTimerHandler(0.5f);
        EXPECT_EQ(got.statuses, (std::vector<std::string>{kFail})) << "the attempt ends by its time-out, once";
        EXPECT_FALSE(client->isConnected());
    }
    EXPECT_EQ(server.server().acceptedCount(), 2) << "the second Connect started nothing new";
}

TEST_F(ConnectionTest, StaleStampsAreDroppedOverTheWire) {
    ConnectAndWait();
    client->Send(ServerCommand::STALE_STAMPS, std::nullopt);
    // This reply follows the stale ones on the same stream, so once it is delivered, everything
    // before it has been dealt with.
    client->Send(ServerCommand::ECHO_UNSEQUENCED, Text("end"));
    ASSERT_TRUE(PumpPackets(4));
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < got.packets.size(); ++i) bodies.push_back(got.BodyText(i));
    // "5" arrives twice, so a repeat gets through. A stale packet let through would stand as an
    // extra body before "end".
    EXPECT_EQ(bodies, (std::vector<std::string>{"5", "5", "6", "end"}));
}

TEST_F(ConnectionTest, SplitCompressedPairedBodilessAndLongPacketsAllArriveWhole) {
    ConnectAndWait();
    const std::string long_text(20000, 'w');
    client->Send(ServerCommand::ECHO_COMPRESSED, Text(long_text));
    client->Send(ServerCommand::SPLIT_HEADER, Text("held"));
    client->Send(ServerCommand::TWO_IN_ONE, std::nullopt);
    client->Send(ServerCommand::BODILESS, std::nullopt);
    // Five full receives and three bytes more: the body must be put together from many reads, the
    // last of them partial.
    const int big = 5 * TcpBuffer::MAX_RECEIVE + 3;
    client->Send(ServerCommand::BIG_BODY, Text(std::to_string(big)));
    // Five requests give six packets, because TWO_IN_ONE answers with two. The stream keeps their
    // order, so the indices below follow the requests.
    ASSERT_TRUE(PumpPackets(6));
    EXPECT_EQ(got.BodyText(0), long_text);
    EXPECT_EQ(got.BodyText(1), "held");
    EXPECT_EQ(got.BodyText(2), "first");
    EXPECT_EQ(got.BodyText(3), "second");
    EXPECT_EQ(got.packets[4].cmd, ServerCommand::BODILESS);
    // No body is delivered as nullopt, not as an empty byte string.
    EXPECT_FALSE(got.packets[4].body.has_value());
    ASSERT_TRUE(got.packets[5].body.has_value());
    EXPECT_EQ(got.packets[5].body->size(), static_cast<std::size_t>(big));
    EXPECT_TRUE(client->isConnected());
}

TEST_F(ConnectionTest, TheHeartbeatLeavesAfter625PassesNotAtConnect) {
    // Replaces the fixture's huge value before connecting, so it holds for the whole connection.
    client->tickNum = 625;
    ConnectAndWait();
    // A heartbeat sent at connect would have reached the server long before pass 100.
    ASSERT_TRUE(WaitFor([&] { return client->count() >= 100; }));
    EXPECT_EQ(server.server().heartbeatCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return server.server().heartbeatCount() >= 1; }));
    EXPECT_GE(client->count(), 625);
    ASSERT_TRUE(PumpPackets(1)) << "the server answers the heartbeat";
    EXPECT_EQ(got.packets[0].cmd, SendPackData::HEARTBEAT_CMD);
    const auto lines = server.lines();
    // The heartbeat goes out with stamp 0, apart from the numbering of ordinary sends.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "connection 1 received cmd 266 stamp 0 body ."), lines.end());
}

TEST_F(ConnectionTest, ABurstOf250PacketsReachesTheScriptsAs100And100And50) {
    ConnectAndWait();
    client->Send(ServerCommand::BURST, Text("250"));
    // No frame runs during this wait, so all 250 events pile up. Pumping here would drain some
    // early and spoil the counts per frame.
    ASSERT_TRUE(WaitFor([&] { return client->waitingEvents() == 250; }));
    std::vector<std::size_t> perFrame;
    for (int frame = 0; frame < 4; ++frame) {
        const std::size_t before = got.packets.size();
        client->OnTimerHandler(0.02f);
        perFrame.push_back(got.packets.size() - before);
    }
    // A frame hands over at most 100 events: 250 leaves 150, then 50, then none.
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{100, 100, 50, 0}));
    EXPECT_EQ(got.BodyText(249), "250");
}

TEST_F(ConnectionTest, TheServerAnswersManyConnectionsAtOnce) {
    constexpr int kClients = 16;
    std::vector<Received> each(kClients);  // sized once: the clients keep references
    std::vector<std::shared_ptr<TcpGameClientX>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(MakeClient(each[static_cast<std::size_t>(i)], 10 + i));
        clients.back()->tickNum = 1 << 30;
        clients.back()->Connect("127.0.0.1", server.port());
    }
    const auto all = [&](const std::function<bool(std::size_t)>& done) {
        return WaitFor([&] {
            bool every = true;
            for (std::size_t i = 0; i < clients.size(); ++i) {
                // Each client's frame runs on every poll, even after an earlier client was found
                // unfinished; stopping at the first would starve those behind it.
                clients[i]->OnTimerHandler(0.001f);
                every = every && done(i);
            }
            return every;
        });
    };
    ASSERT_TRUE(all([&](std::size_t i) { return clients[i]->isConnected(); }));
    for (std::size_t i = 0; i < clients.size(); ++i) clients[i]->Send(1000, Text("client " + std::to_string(i)));
    ASSERT_TRUE(all([&](std::size_t i) { return !each[i].packets.empty(); }));
    for (std::size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(each[i].BodyText(0), "client " + std::to_string(i));
    EXPECT_EQ(server.server().acceptedCount(), kClients);
}

// Replaces the engine clock with one that moves only when told. It is installed during
// construction, before SetUp makes the client, and removed after TearDown has released it. `clock`
// is declared first because `useClock` refers to it.
class SilenceTest : public ConnectionTest {
protected:
    citadel::engine::ManualClock clock;
    citadel::engine::ScopedClock useClock{clock};
};

TEST_F(SilenceTest, FifteenSecondsWithoutAReplyCutTheConnectionOverTwoFrames) {
    ConnectAndWait();
    client->Send(ServerCommand::GO_SILENT, std::nullopt);
    client->Send(1000, Text("unanswered"));
    // The requests must have reached the server before the clock moves, so that the silence is
    // measured from them.
    ASSERT_TRUE(WaitFor([&] { return server.lines().size() >= 3; }));
    clock.Advance(14999ms);
    client->OnTimerHandler(0.02f);
    EXPECT_TRUE(client->isConnected());
    // 14999 ms was still within the limit; 2 ms more make 15001 and cut the connection on the next
    // frame.
    clock.Advance(2ms);
    client->OnTimerHandler(0.02f);
    // Message and state change in the frame that notices the silence, while the scripts hear of it
    // only two frames later.
    EXPECT_EQ(client->disConnectMsg(), "timeOut");
    EXPECT_FALSE(client->isConnected());
    client->OnTimerHandler(0.02f);
    EXPECT_EQ(got.statuses, (std::vector<std::string>{kSucceed})) << "queued, not yet delivered";
    client->OnTimerHandler(0.02f);
    EXPECT_EQ(got.statuses, (std::vector<std::string>{kSucceed, kDisconnect}));
}

TEST_F(SilenceTest, NetDelayIsTheTimeFromASendToItsReply) {
    ConnectAndWait();
    client->Send(1000, Text("settles the connect's stopwatch"));
    ASSERT_TRUE(PumpPackets(1));
    // The server holds the body of this reply back, so the clock moves while
    // the request is unanswered.
    client->Send(ServerCommand::SPLIT_HEADER, Text("held"));
    ASSERT_TRUE(WaitFor([&] {
        // The server's log line proves that the request arrived, so the advance below falls
        // between send and reply.
        const auto lines = server.lines();
        return !lines.empty() && lines.back().ends_with("body held");
    }));
    clock.Advance(275ms);
    ASSERT_TRUE(PumpPackets(2));
    EXPECT_EQ(got.BodyText(1), "held");
    // Exact equality is possible because the manual clock moved by nothing else in between.
    EXPECT_EQ(client->netDelay(), 275);
}

TEST_F(SilenceTest, DotCutNetKeepsASilentConnection) {
    client->dotCutNet = true;
    ConnectAndWait();
    client->Send(ServerCommand::GO_SILENT, std::nullopt);
    // Four times the silence that would normally cut the connection.
    clock.Advance(60s);
    for (int i = 0; i < 5; ++i) client->OnTimerHandler(0.02f);
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->disConnectMsg(), "");
}

struct Hostile {
    ServerCommand command;
    const char* reason;  // part of disConnectMsg
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. A command added to the suite needs its own case, or it would share "CloseNow" with
// CLOSE_NOW.
std::string HostileName(const testing::TestParamInfo<Hostile>& param) {
    switch (param.param.command) {
        case ServerCommand::GARBAGE_HEADER: return "GarbageHeader";
        case ServerCommand::HUGE_SIZE: return "HugeSize";
        case ServerCommand::RESET_MID_BODY: return "ResetMidBody";
        default: return "CloseNow";
    }
}

// Combines the connected fixture with one Hostile parameter per test.
class HostileServerTest : public ConnectionTest, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileServerTest, EndsInADisconnectWithItsReason) {
    ConnectAndWait();
    client->Send(GetParam().command, std::nullopt);
    ASSERT_TRUE(PumpUntil(*client, [&] { return got.Has(kDisconnect); }));
    // Compares only part of the message, so the wording around the reason may vary.
    EXPECT_NE(client->disConnectMsg().find(GetParam().reason), std::string::npos) << client->disConnectMsg();
    EXPECT_FALSE(client->isConnected());
    EXPECT_LE(client->receiveBufferCapacity(), static_cast<std::size_t>(2 * TcpBuffer::MAX_RECEIVE))
        << "nothing allocated for what the size field asked";
}

// Garbage ends with the same reason as a huge size, as the size check is what catches it.
INSTANTIATE_TEST_SUITE_P(Faults, HostileServerTest,
                         testing::Values(Hostile{ServerCommand::GARBAGE_HEADER, "exceeds the maximum"},
                                         Hostile{ServerCommand::HUGE_SIZE, "exceeds the maximum"},
                                         Hostile{ServerCommand::RESET_MID_BODY, "reset"},
                                         Hostile{ServerCommand::CLOSE_NOW, "closed by the server"}),
                         HostileName);

TEST_F(ConnectionTest, AnInflatingBombIsRefusedAndTheStreamGoesOn) {
    LogCapture log;
    ConnectAndWait();
    client->Send(ServerCommand::INFLATE_BOMB, std::nullopt);
    ASSERT_TRUE(PumpPackets(1));
    // This packet comes after the refused one on the same stream. Being the first delivered, it
    // shows that the bomb was dropped and that the cutting stayed in step.
    EXPECT_EQ(got.BodyText(0), "after-bomb");
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(log.Contains("exceeds the limit")) << "logged as an inflate failure";
}

TEST_F(ConnectionTest, ConnectsOverIPv6Loopback) {
    // A second server for this test; the fixture's own one takes no part.
    LoopbackServer v6("::1");
    if (!v6.listening()) GTEST_SKIP() << "no IPv6 loopback here";
    client->Connect("::1", v6.port());
    ASSERT_TRUE(PumpUntil(*client, [&] { return !got.statuses.empty(); }));
    ASSERT_EQ(got.statuses, (std::vector<std::string>{kSucceed}));
    client->Send(1000, Text("six"));
    ASSERT_TRUE(PumpPackets(1));
    EXPECT_EQ(got.BodyText(0), "six");
}

TEST_F(ConnectionTest, CloseReturnsWhileAWriteIsBlockedByAPeerThatDoesNotRead) {
    RawPeer deaf(RawPeer::Deaf);
    client->Connect("127.0.0.1", deaf.port);
    ASSERT_TRUE(PumpUntil(*client, [&] { return !got.statuses.empty(); }));
    ASSERT_EQ(got.statuses, (std::vector<std::string>{kSucceed}));
    // The connect could succeed before this, as the system completes it from the listen queue.
    // Accepting is needed only so that Unread has a descriptor to ask.
    deaf.Accept();
    // 16 MiB are meant to exceed what the socket buffers take, so the write cannot finish while
    // the peer does not read.
    client->Send(1000, Bytes(16u * 1024u * 1024u, 1));
    // Once bytes arrive the packet is enciphered and being written; the
    // buffers fill at once and the write stalls.
    ASSERT_TRUE(WaitFor([&] { return deaf.Unread() > 0; }, 60s));
    // Gives the write time to fill the buffers and stall before Close is called.
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    client->Close();
    // A Close that waited for the write would never return, as the peer
    // never reads; the bound only has to tell "returned" from "hung" on a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(client->isConnected());
}

}  // namespace
