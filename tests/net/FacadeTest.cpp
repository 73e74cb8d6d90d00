// The script façade over real connections to the reference server, driven
// by the frame driver as the client drives it.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/TcpGameClientForLua.h"
#include "platform/engine/FrameDriver.h"

namespace {

using namespace GameFramework::Net;
using citadel::engine::FrameDriver;
using citadel::server::ServerCommand;
using citadel::testing::LoopbackServer;
using namespace std::chrono_literals;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One call of the script function, as the script sees its four arguments.
struct Call {
    std::int32_t tcpId;
    std::string second;  // "0" for a packet, else the status text
    std::int32_t cmd;
    std::string body;  // "nil" for a packet without body
};

// The façade keeps its connections, listener and main id in static state, so anything a test
// changes there reaches the next test unless TearDown puts it back.
class FacadeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // The interval is static too. It is shortened to 1 ms so that tests don't wait on it, and
        // TearDown sets it back to 24 ms.
        TcpGameClientX::SetPassInterval(1ms);
        TcpGameClientForLua::AddListener([this](const NetMessage& m) { Record(m); });
    }
    // The listener captures this fixture, so it has to be removed before the fixture is destroyed.
    // Connections go first, while their listener is still valid.
    void TearDown() override {
        TcpGameClientForLua::Clear();
        TcpGameClientForLua::RemoveListener();
        TcpGameClientForLua::MAIN_TCP_ID = 1;
        TcpGameClientX::SetPassInterval(24ms);
    }

    // Flattens a message into the four script arguments. A status keeps its text in second and
    // gets an empty body, so the status message itself is not recorded.
    void Record(const NetMessage& m) {
        if (m.status) {
            calls.push_back({m.tcpId, *m.status, m.cmd, ""});
        } else {
            // The body is an optional inside an optional. The outer one is dereferenced here
            // because the message is not a status; the inner one may still be empty, which becomes
            // the text nil, distinct from an empty body.
            const OptionalBytes& b = *m.body;
            calls.push_back({m.tcpId, "0", m.cmd, b ? std::string(b->begin(), b->end()) : "nil"});
        }
        // The hook runs after the message was recorded, so a hook that disposes connections does
        // not lose the message that triggered it.
        if (onCall) onCall(m);
    }

    // Runs frames until `done`, bounded in wall-clock time.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        // The condition is tested before the deadline, so one that already holds runs no frame,
        // and one that turns true in the last frame still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            driver.RunFrame(0.02f);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Waiting for a recorded call as well as for the connected state makes the succeed status
    // calls[0] for the first connection of a test. For a second connection calls is already
    // filled, and the connected state alone decides.
    bool Connected(std::int32_t id) {
        TcpGameClientForLua::Connect(id, "127.0.0.1", server.port());
        return FramesUntil([&] { return TcpGameClientForLua::IsConnected(id) && !calls.empty(); });
    }

    // Declared first and so destroyed last: the server outlives the driver, the records and the
    // hook.
    LoopbackServer server;
    FrameDriver driver;
    std::vector<Call> calls;
    std::function<void(const NetMessage&)> onCall;
};

TEST_F(FacadeTest, UnknownIdsAnswerTheDefaults) {
    EXPECT_FALSE(TcpGameClientForLua::HasTcp(9));
    EXPECT_FALSE(TcpGameClientForLua::IsConnected(9));
    EXPECT_EQ(TcpGameClientForLua::GetNetDelay(9), -1);
    EXPECT_EQ(TcpGameClientForLua::GetDisConnectMsg(9), "");
    EXPECT_EQ(TcpGameClientForLua::GetTcp(9), nullptr);
    // These calls must neither fail nor create a connection as a side effect, which the repeated
    // HasTcp check at the end confirms.
    TcpGameClientForLua::SendMessage(9, 1, Text("x"));
    TcpGameClientForLua::Connect(9, "127.0.0.1", server.port());
    TcpGameClientForLua::Close(9);
    TcpGameClientForLua::DisposeTcp(9);
    EXPECT_FALSE(TcpGameClientForLua::HasTcp(9));
}

TEST_F(FacadeTest, CreateTcpTwiceKeepsTheFirstConnection) {
    TcpGameClientForLua::Init();
    const auto first = TcpGameClientForLua::GetTcp(TcpGameClientForLua::MAIN_TCP_ID);
    ASSERT_NE(first, nullptr);
    // MAIN_TCP_ID is 1 at this point, so this asks for the id that Init has just created.
    // Replacing the connection would leave the pointer held in first stale.
    TcpGameClientForLua::CreateTcp(1);
    EXPECT_EQ(TcpGameClientForLua::GetTcp(1), first);
    // A connection that has measured nothing yet reports 0, which tells it apart from the -1 of an
    // unknown id.
    EXPECT_EQ(TcpGameClientForLua::GetNetDelay(1), 0);
}

TEST_F(FacadeTest, TheScriptFunctionGetsPacketsAndStatusesWithFourArguments) {
    TcpGameClientForLua::CreateTcp(3);
    ASSERT_TRUE(Connected(3));
    TcpGameClientForLua::SendMessage(3, 0x1234, Text(R"({"hi":1})"));
    TcpGameClientForLua::SendMessage(3, ServerCommand::BODILESS, std::nullopt);
    // Three calls are one connection status plus one reply for each of the two messages.
    ASSERT_TRUE(FramesUntil([&] { return calls.size() >= 3; }));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].tcpId, 3);
    EXPECT_EQ(calls[0].second, "event_connection_succeed");
    EXPECT_EQ(calls[0].cmd, 0);
    EXPECT_EQ(calls[1].second, "0");
    EXPECT_EQ(calls[1].cmd, 0x1234);
    EXPECT_EQ(calls[1].body, R"({"hi":1})");
    EXPECT_EQ(calls[2].cmd, ServerCommand::BODILESS);
    EXPECT_EQ(calls[2].body, "nil");

    TcpGameClientForLua::RemoveListener();
    TcpGameClientForLua::SendMessage(3, 0x1234, Text("unheard"));
    // Waiting for the server's lines shows that the message left although no listener is set. The
    // 50 frames after it give a reply the chance to be delivered, and the count must still be 3.
    ASSERT_TRUE(FramesUntil([&] { return server.lines().size() >= 4; }));
    for (int i = 0; i < 50; ++i) driver.RunFrame(0.02f);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(FacadeTest, DataPacketListenersHearTheirCommandByItsHexName) {
    TcpGameClientForLua::CreateTcp(1);
    const auto tcp = TcpGameClientForLua::GetTcp(1);
    std::vector<std::string> heard;
    const TcpClientBase::OnEventHandler handler = [&heard](Common::Events::Event& e) {
        auto& data = dynamic_cast<Common::Events::NetDataEvent&>(e);
        heard.push_back(*e.type + ":" + std::to_string(data.cmd()));
    };
    // The same handler is added twice on purpose: the expected single entry in heard shows that
    // the second add has no effect. Keeping it in a named variable lets the removal below pass the
    // same handler.
    tcp->AddDataPacketListener(4660, handler);
    tcp->AddDataPacketListener(4660, handler);
    ASSERT_TRUE(Connected(1));
    TcpGameClientForLua::SendMessage(1, 4660, Text("{}"));
    // Command 10 is named 000A, not 1234, so its reply reaches the script function but not this
    // handler.
    TcpGameClientForLua::SendMessage(1, 10, Text("{}"));
    // The script function hears both replies, so waiting for three calls (status, 4660, 10)
    // ensures that the reply to 10 has been handled before heard is compared.
    ASSERT_TRUE(FramesUntil([&] { return calls.size() >= 3; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"1234:4660"}));
    tcp->RemoveDataPacketListener(4660, handler);
    TcpGameClientForLua::SendMessage(1, 4660, Text("{}"));
    // The fourth call proves that the last reply did arrive, so the unchanged size of heard is due
    // to the removal and not to a late packet.
    ASSERT_TRUE(FramesUntil([&] { return calls.size() >= 4; }));
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(FacadeTest, ACallbackMayDisposeTheConnectionDeliveringIt) {
    TcpGameClientForLua::CreateTcp(1);
    TcpGameClientForLua::CreateTcp(2);
    ASSERT_TRUE(Connected(1));
    ASSERT_TRUE(Connected(2));
    // The first packet on either connection disposes both, from inside the
    // delivery of connection 1 or 2, while a burst is still queued.
    onCall = [](const NetMessage& m) {
        // Statuses must pass untouched: a status reaching the hook would otherwise dispose the
        // connections before any packet came.
        if (m.status) return;
        TcpGameClientForLua::DisposeTcp(m.tcpId);
        // 3 - tcpId is the other connection: 1 gives 2 and 2 gives 1. Both orders are covered,
        // since either burst may arrive first.
        TcpGameClientForLua::DisposeTcp(3 - m.tcpId);
    };
    TcpGameClientForLua::SendMessage(1, ServerCommand::BURST, Text("50"));
    TcpGameClientForLua::SendMessage(2, ServerCommand::BURST, Text("50"));
    ASSERT_TRUE(FramesUntil([&] { return !TcpGameClientForLua::HasTcp(1); }));
    // The extra frames would deliver what is left of the two bursts if disposal did not stop it;
    // without them the count of 1 below would prove little.
    for (int i = 0; i < 20; ++i) driver.RunFrame(0.02f);
    EXPECT_FALSE(TcpGameClientForLua::HasTcp(2));
    std::size_t packets = 0;
    for (const Call& c : calls) packets += c.second == "0" ? 1 : 0;
    EXPECT_EQ(packets, 1u) << "delivery stops with the connection";
}

TEST_F(FacadeTest, AfterCloseAllTheOldIdsDoNothing) {
    TcpGameClientForLua::Init();
    ASSERT_TRUE(Connected(1));
    // Taken before Close, so that one more line means the server has noticed the closed
    // connection.
    const std::size_t linesBefore = server.lines().size();
    TcpGameClientForLua::Close();
    EXPECT_FALSE(TcpGameClientForLua::HasTcp(TcpGameClientForLua::MAIN_TCP_ID));
    // The id no longer has a connection, so this message must vanish. The loop at the end searches
    // the server's lines for its command number.
    TcpGameClientForLua::SendMessage(1, 1000, Text("lost"));
    ASSERT_TRUE(FramesUntil([&] { return server.lines().size() > linesBefore; })) << "the server sees the close";
    for (int i = 0; i < 20; ++i) driver.RunFrame(0.02f);
    for (const std::string& line : server.lines()) EXPECT_EQ(line.find("cmd 1000"), std::string::npos) << line;
}

}  // namespace
