/*
 * Checks the life of the component that owns the script state: creation, per-frame events, and
 * destruction from C++ or from a script. The fixture registers bindings and publishes a file
 * loader with an in-memory bundle first, because adding the component starts the client at once.
 * Tests then drive frames or destroy the object, and look at the published instance, the log and
 * references into the state. Bindings and loader are global, so the fixture removes them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaClient.h"
#include "support/LogCapture.h"

namespace citadel::testing {
namespace {

// Serves scripts from memory. A name with no entry gives no value, which differs from an entry
// holding an empty script.
class TextBundle : public lua::ScriptBundle {
public:
    std::map<std::string, std::string> texts;
    std::optional<std::string> ReadText(std::string_view name) override {
        auto it = texts.find(std::string(name));
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
};

int g_bound = 0;
// The counter goes up when the binding is applied to a state, and the bound function lets a script
// read it back.
void BindCounter(lua::LuaState& state) {
    ++g_bound;
    lua::Namespace(state, "Test").Function("Bound", [] { return g_bound; });
}

class LuaClientTest : public ::testing::Test {
protected:
    LuaClientTest() {
        engine::ResetEngine();
        lua::LuaBindings::Add("Test.Bound", &BindCounter);
        lua::LuaBindings::Add("Test.Bound", &BindCounter);  // a second add is ignored
        loader = std::make_shared<lua::LuaFileLoader>();
        bundle = std::make_shared<TextBundle>();
        loader->AddSearchBundle("Launch", bundle);
        lua::LuaFileLoader::Publish(loader);
    }
    // Clearing the bindings also removes those a test added itself, such as the throwing one,
    // which would otherwise break later clients.
    ~LuaClientTest() override {
        lua::LuaBindings::Clear();
        lua::LuaFileLoader::Publish(nullptr);
        engine::ResetEngine();
    }

    // The client is already started when this returns, so bindings a test wants applied have to be
    // added before the call.
    lua::LuaClient* MakeClient() {
        return engine::GameObject::Create("LuaClient")->AddComponent<lua::LuaClient>();
    }

    LogCapture log;
    engine::FrameDriver driver;
    std::shared_ptr<lua::LuaFileLoader> loader;
    std::shared_ptr<TextBundle> bundle;
};

TEST_F(LuaClientTest, CreatingTheClientPublishesItWithABoundStartedState) {
    // Other tests create clients too, so the count must restart here for the expected 1 to hold.
    g_bound = 0;
    lua::LuaClient* client = MakeClient();
    ASSERT_EQ(lua::LuaClient::Instance(), client);
    ASSERT_NE(client->luaState(), nullptr);
    EXPECT_EQ(g_bound, 1);
    // The bundle is asked for "launch" when the script is run as "Launch.lua", so the key here is
    // lower case and has no extension.
    bundle->texts["launch"] = "started = Test.Bound() == 1 and FrameEvent ~= nil";
    client->DoFile("Launch.lua");
    lua::LuaRef started = client->luaState()->GetGlobal("started");
    EXPECT_EQ(started.Type(), LUA_TBOOLEAN);
    // Released before counting, since this reference would otherwise add to the looper's two.
    started.Reset();
    EXPECT_EQ(client->luaState()->ReferenceCount(), 2u);  // the looper's two events
}

TEST_F(LuaClientTest, TheLooperRaisesThePerFrameEvents) {
    lua::LuaClient* client = MakeClient();
    // The second handler is added with an owner table and receives it as its first argument. The
    // third fails on each frame, and the others must keep running regardless.
    client->luaState()->DoString(R"(
        frames, late, total = 0, 0, 0
        local owner = { step = 0 }
        FrameEvent:Add(function(dt) frames = frames + 1; total = total + dt end)
        LateFrameEvent:Add(function(self) self.step = self.step + 1; late = self.step end, owner)
        FrameEvent:Add(function() error('handler fails') end)
    )");
    driver.RunDeterministic(3, 0.25f);
    lua::LuaState& state = *client->luaState();
    // The exact comparison is sound because 0.25 and its sums have exact binary forms: three
    // frames give 0.75. The failing handler logs one error per frame, hence the 3 below.
    state.DoString("assert(frames == 3 and late == 3 and total == 0.75)");
    EXPECT_EQ(log.Count(engine::LogKind::Error), 3u);
    EXPECT_TRUE(log.Contains("FrameEvent: "));
    EXPECT_TRUE(log.Contains("handler fails"));
}

TEST_F(LuaClientTest, DestroyingTheClientCallsOnLuaDisposeAndDisposesEverything) {
    lua::LuaClient* client = MakeClient();
    client->luaState()->DoString("function OnLuaDispose() print('disposing') end; function f() end");
    // This reference is kept past the state's end on purpose: it must report itself dead, and
    // calling it must not throw.
    lua::LuaRef kept = client->luaState()->GetFunction("f");
    engine::Object::DestroyNow(client->gameObject());
    EXPECT_TRUE(log.Contains("disposing"));
    EXPECT_EQ(lua::LuaClient::Instance(), nullptr);
    EXPECT_EQ(lua::LuaFileLoader::Instance(), nullptr);
    EXPECT_TRUE(loader->SearchBundles().empty());
    EXPECT_FALSE(kept.IsAlive());
    kept.Call();
}

TEST_F(LuaClientTest, AScriptMayDestroyItsOwnClient) {
    lua::LuaClient* client = MakeClient();
    engine::Handle<engine::GameObject> object(client->gameObject());
    // The handle is captured by value and tracks the object, so the second Quit() in the same
    // handler runs after the object has been destroyed. The script then still assigns x, and a
    // second frame follows with the client gone.
    lua::Namespace(*client->luaState(), "").Function("Quit", [object] {
        engine::Object::DestroyNow(object.Get());
    });
    client->luaState()->DoString("FrameEvent:Add(function() Quit(); Quit(); x = 1 end)");
    driver.RunDeterministic(2, 0.1f);
    EXPECT_FALSE(object);
    EXPECT_EQ(lua::LuaClient::Instance(), nullptr);
}

void BindBroken(lua::LuaState&) { throw std::logic_error("a broken binding"); }

// The exception does not escape AddComponent: the component exists, but it has no state, is not
// published as the instance, and the error text is logged.
TEST_F(LuaClientTest, AClientWhoseCreationFailsIsNotPublished) {
    lua::LuaBindings::Add("Broken", &BindBroken);
    lua::LuaClient* client = MakeClient();
    EXPECT_EQ(lua::LuaClient::Instance(), nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->luaState(), nullptr);
    EXPECT_TRUE(log.Contains("a broken binding"));
}

}  // namespace
}  // namespace citadel::testing
