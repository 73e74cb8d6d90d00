// The script side of the connection: real Lua scripts calling the façade
// over a real connection to the reference server, and the event classes.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/TcpGameClientForLua.h"
#include "net/detail/Bindings.h"
#include "platform/engine/FrameDriver.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaFixture.h"

namespace {

using namespace GameFramework::Net;
using citadel::server::ServerCommand;
using citadel::testing::LoopbackServer;
using citadel::testing::WaitFor;
using namespace std::chrono_literals;

class NetLuaTest : public citadel::testing::LuaTest {
protected:
    // The bindings must exist before the script line that looks up the façade. The reference count
    // is read last, so it already includes what the bindings and F hold.
    NetLuaTest() {
        Bind_TcpGameClientForLua(state);
        Bind_Event(state);
        Bind_NetDataEvent(state);
        Bind_NetStatusEvent(state);
        Bind_EventDispatcher(state);
        TcpGameClientX::SetPassInterval(1ms);
        // F is a global, not a local, because each Run and Eval is a chunk of its own and would
        // not see a local of another chunk.
        Run("F = GameFramework.Net.TcpGameClientForLua");
        baseline = state.ReferenceCount();
    }
    void TearDown() override {
        // Connections and the script function go before the state does.
        TcpGameClientForLua::Clear();
        // The listener may be a Lua function, so it has to be released while the state that owns
        // it still exists.
        TcpGameClientForLua::RemoveListener();
        // A script can write this id, as one test does by setting it to 5, and the value would
        // carry over into later tests.
        TcpGameClientForLua::MAIN_TCP_ID = 1;
        TcpGameClientX::SetPassInterval(24ms);
    }

    // Runs frames until the Lua expression is true, bounded in wall-clock time.
    bool FramesUntil(const std::string& expression) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        // The expression is evaluated again on each round, so it must have no side effects, and
        // the globals it reads must exist before the first round.
        while (!Eval<bool>(expression)) {
            if (std::chrono::steady_clock::now() > until) return false;
            driver.RunFrame(0.02f);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    citadel::engine::FrameDriver driver;
};

TEST_F(NetLuaTest, TheScriptFunctionReceivesPacketsAndStatusesAsFourArguments) {
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    // The listener is set before the connection is created, so the connection status cannot be
    // missed. Storing the arguments in the global table calls lets later Eval lines read them.
    Run("calls = {}\n"
        "F.AddListener(function(id, second, cmd, body)\n"
        "  calls[#calls + 1] = {id = id, second = second, cmd = cmd, body = body}\n"
        "end)\n"
        "F.CreateTcp(2)\n"
        "F.Connect(2, '127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(FramesUntil("#calls >= 1"));
    // A status arrives as id 2, its text, command 0 and an empty string. The body is a string
    // here, while a packet without body gives nil.
    EXPECT_EQ(Eval<int>("calls[1].id"), 2);
    EXPECT_EQ(Eval<std::string>("calls[1].second"), "event_connection_succeed");
    EXPECT_EQ(Eval<int>("calls[1].cmd"), 0);
    EXPECT_EQ(Eval<std::string>("calls[1].body"), "");
    EXPECT_TRUE(Eval<bool>("F.IsConnected(2)"));

    Run("F.SendMessage(2, 4660, '{\"a\":1}')\n"
        "F.SendMessage(2, " + std::to_string(ServerCommand::BODILESS) + ", nil)");
    ASSERT_TRUE(FramesUntil("#calls >= 3"));
    // The type is checked because scripts tell packets from statuses by it: a packet carries the
    // number 0 and a status carries text. In Lua 0 and '0' are not equal, so a string would break
    // such a comparison.
    EXPECT_EQ(Eval<std::string>("type(calls[2].second)"), "number");
    EXPECT_EQ(Eval<int>("calls[2].second"), 0);
    EXPECT_EQ(Eval<int>("calls[2].cmd"), 4660);
    EXPECT_EQ(Eval<std::string>("calls[2].body"), R"({"a":1})");
    EXPECT_EQ(Eval<int>("calls[3].cmd"), ServerCommand::BODILESS);
    // The comparison is made inside Lua, so that nil is told apart from an empty string.
    EXPECT_TRUE(Eval<bool>("calls[3].body == nil"));

    Run("F.RemoveListener()\nF.SendMessage(2, 4660, 'unheard')");
    // No frames run during this wait, so the message reaches the server without them. The frames
    // after it would hand a reply to the removed function if it were still registered.
    ASSERT_TRUE(WaitFor([&] { return server.lines().size() >= 4; }));
    for (int i = 0; i < 30; ++i) driver.RunFrame(0.02f);
    EXPECT_EQ(Eval<int>("#calls"), 3);
    Run("calls = nil");
}

TEST_F(NetLuaTest, UnknownIdsAnswerTheDefaultsAndTheMainIdIsWritable) {
    EXPECT_FALSE(Eval<bool>("F.HasTcp(42)"));
    EXPECT_FALSE(Eval<bool>("F.IsConnected(42)"));
    EXPECT_EQ(Eval<int>("F.GetNetDelay(42)"), -1);
    EXPECT_EQ(Eval<std::string>("F.GetDisConnectMsg(42)"), "");
    // Passing over unknown ids without an error is the contract here: a Lua error in one of the
    // four calls would stop the chunk before the next.
    Run("F.SendMessage(42, 1, 'x'); F.Close(42); F.Clear(42); F.DisposeTcp(42)");

    EXPECT_EQ(Eval<int>("F.MAIN_TCP_ID"), 1);
    // The assignment has to reach the native variable and not just the Lua table, since Init then
    // creates the connection under the new id.
    Run("F.MAIN_TCP_ID = 5; F.Init()");
    EXPECT_TRUE(Eval<bool>("F.HasTcp(5)"));
    Run("F.Close(5)");
    EXPECT_TRUE(Eval<bool>("F.HasTcp(5)")) << "closing one id keeps its connection";
    // Without an argument Close also removes the connection, while Close(5) ended it but kept the
    // id known. The two forms are not interchangeable.
    Run("F.Close()");
    EXPECT_FALSE(Eval<bool>("F.HasTcp(5)"));
    // The error names the argument's position as the script counts it, and the prefix gives the
    // chunk name and line of the call.
    EXPECT_EQ(ErrorOf("F.Connect(1, nil, 5)"), "test:1: bad argument #2 to 'Connect' (string expected, got nil)");
}

TEST_F(NetLuaTest, EventsAndTheDispatcherWorkFromScripts) {
    // One script fills the table r, and the checks follow in C++. The data event's values are
    // copied into r before Clear empties it. Init returns the event, which is what lets the later
    // lines create and fill one in a single expression.
    Run("local E = Common.Events\n"
        "local e = E.NetDataEvent()\n"
        "e:Init(4660, 3, '{\"errMsg\":\"no gold\",\"n\":[1,2]}')\n"
        "r = {type = e.type, cmd = e.cmd, stamp = e.stamp, isError = e.isError, errMsg = e.errMsg,\n"
        "     second = e.body.n[2]}\n"
        "e:Clear()\n"
        "r.cleared = e.type == nil and e.body_str == nil\n"
        "local s = E.NetStatusEvent():Init(E.NetStatusEvent.EVENT_DISCONNECT, 'why')\n"
        "r.status = s.type .. '/' .. s.message\n"
        "local d = E.EventDispatcher()\n"
        "heard = 0\n"
        "local function on(evt) heard = heard + 1; r.heardType = evt.type end\n"
        "d:AddEventListener('1234', on)\n"
        "d:AddEventListener('1234', on)\n"
        "local again = E.NetDataEvent():Init(4660, 0, nil)\n"
        "d:DispatchEvent(again)\n"
        "d:RemoveEventListener('1234', on)\n"
        "d:DispatchEvent(again)\n");
    // 4660 is 0x1234, and the type is that hexadecimal text. The dispatcher lines in the script
    // rely on it when they listen for '1234'.
    EXPECT_EQ(Eval<std::string>("r.type"), "1234");
    EXPECT_EQ(Eval<int>("r.cmd"), 4660);
    EXPECT_EQ(Eval<int>("r.stamp"), 3);
    // The errMsg entry in the body is what makes this event an error; no other field was set to
    // mark it.
    EXPECT_TRUE(Eval<bool>("r.isError"));
    EXPECT_EQ(Eval<std::string>("r.errMsg"), "no gold");
    // Lua counts from 1, so n[2] of the JSON array [1,2] is 2. Converting the array with indices
    // from 0 would give nil.
    EXPECT_EQ(Eval<int>("r.second"), 2);
    EXPECT_TRUE(Eval<bool>("r.cleared"));
    EXPECT_EQ(Eval<std::string>("r.status"), "event_disconnect/why");
    EXPECT_EQ(Eval<int>("heard"), 1) << "added twice, called once; removed afterwards";
    EXPECT_EQ(Eval<std::string>("r.heardType"), "1234");
    EXPECT_EQ(Eval<std::string>("Common.Events.NetStatusEvent.EVENT_MSG_DECOMPRESS_ERROR"), "msg_DeCompress_error");
    // Clearing the globals and collecting lets Lua release what the script created before the
    // fixture is torn down.
    Run("r = nil; heard = nil; collectgarbage()");
}

TEST_F(NetLuaTest, TheDemoModuleTalksToTheReferenceServerAndShowsWhatCame) {
    LoopbackServer server;
    ASSERT_TRUE(server.listening());
    // Found the way the demo's main script finds it: through the loader's search paths.
    auto loader = std::make_shared<citadel::lua::LuaFileLoader>();
    loader->AddSearchPath(CITADEL_SOURCE_DIR "/content/demo/Lua/Game");
    // The loader is published before require runs, because the module is found through its search
    // path. It stays in use until Dispose at the end of the test.
    citadel::lua::LuaFileLoader::Publish(loader);
    // The table demo stands for the demo's main script: Log discards its text, and Done stores the
    // name it is given, which is the signal the frame loop below waits for.
    Run("DemoNet = require('DemoNet')\n"
        "finished = false\n"
        "local demo = { Log = function() end, Done = function(name) finished = name end }\n"
        "DemoNet.Run(demo, '127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(FramesUntil("finished == 'game server'"));
    // The lines are joined in Lua and fetched once, so the searches below work on a plain C++
    // string.
    Run("shown = table.concat(DemoNet.lines, '\\n')");
    const std::string shown = Eval<std::string>("shown");
    for (const char* line : {"status event_connection_succeed", "reply 1001: {\"hello\":\"citadel\"}",
                             "reply 7F02: {\"stamp\":0}", "reply 7F0D: (no body)", "status event_disconnect",
                             "reason: connection closed by the server"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in:\n" << shown;
    }
    // gsub returns the new text and the number of replacements. select(2, ...) keeps that number,
    // so the check counts how often the reply was shown.
    EXPECT_EQ(Eval<int>("select(2, string.gsub(shown, 'reply 7F04', ''))"), 3) << "stamp 4 is dropped";
    // The module's entry in package.loaded is cleared as well; otherwise a later require in this
    // state would return the disposed module instead of loading it again.
    Run("DemoNet.Dispose(); DemoNet = nil; shown = nil; finished = nil; package.loaded.DemoNet = nil");
    EXPECT_FALSE(TcpGameClientForLua::HasTcp(7));
    loader->Dispose();
}

}  // namespace
