// Script handlers on widgets reached by injected input through the UI
// camera's event system, as a bot or a replay file drives them.
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaJson.h"
#include "platform/ui/UIInputFixture.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "ui/CrossTypes.h"
#include "ui/ScriptBindings.h"
#include "ui/UIScriptCall.h"

namespace {

using citadel::engine::GameObject;

// Joins a Lua state to the UI input fixture: the script handlers on "Btn" and the guide hook
// append to the Lua table `heard`, and the tests play input text and compare the joined entries.
class InjectedInputTest : public citadel::testing::UIInputTest {
protected:
    InjectedInputTest() {
        citadel::lua::LuaBindings::Clear();
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        Core::Common::RegisterUIFrameworkBindings();
        state.OpenLibs();
        // The registrations above come first so that this state receives their bindings.
        citadel::lua::LuaBindings::BindAll(state);
        citadel::engine::Application::SetPlaying(true);
        // The function is looked up by name at each call, and a name that is no function in this
        // state is ignored. The lambda holds `this`, so the destructor has to unset it.
        Core::Common::UIScriptCall::Set([this](std::string_view name, citadel::lua::LuaValue arg) {
            if (const auto fn = state.GetFunction(name, false); fn.IsFunction()) fn.Call(arg);
        });
        // "Btn" at the screen's centre under "Panel", its recorder removed.
        GameObject* btn = Widget("Btn", 0, 0);
        citadel::engine::Object::DestroyNow(btn->GetComponent<citadel::testing::EventRecorder>());
        state.DoString(R"(
            heard = {}
            NoviceGuideManager = { AfterClickButton = function(path) heard[#heard + 1] = "guide " .. path end }
            local l = Core.Utilities.UIUtil.AddComponent(GameObject.Find("UI/Panel/Btn"), "LuaUIEventListener")
            l:RegisterDelegate("OnClick", function(obj) heard[#heard + 1] = "click " .. obj.name end)
            l:RegisterDelegate("OnDrag", function(obj, d) heard[#heard + 1] = "drag " .. d.x end)
        )");
    }
    ~InjectedInputTest() override {
        // The engine is reset while `state` still exists, since the listener was given functions
        // of that state.
        citadel::engine::ResetEngine();
        Core::Common::UIScriptCall::Set(nullptr);
        Core::Utilities::CrossTypes::Reset();
        citadel::lua::LuaBindings::Clear();
        state.Dispose();
    }

    std::string Global(const char* name) {
        // The text is copied before the pop, as Lua's pointer is only good while the value is on
        // the stack. A nil global gives "".
        lua_State* L = state.L();
        lua_getglobal(L, name);
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }

    citadel::lua::LuaState state;
};

// One click line yields two entries, the guide hook's before the OnClick handler's.
TEST_F(InjectedInputTest, AClickOnTheButtonReachesTheGuideAndTheScriptHandler) {
    Play("frame 1 click 640 360");
    state.DoString("result = table.concat(heard, '|')");
    EXPECT_EQ(Global("result"), "guide Panel/Btn|click Btn");
}

TEST_F(InjectedInputTest, ADisabledColliderTakesNoClickButADragStillArrives) {
    GameObject::Find("UI/Panel/Btn")->GetComponent<citadel::engine::BoxCollider>()->SetEnabled(false);
    Play("frame 1 click 640 360");
    // The event system only hits enabled colliders, so the drag comes from
    // a press that started while the collider was on.
    GameObject::Find("UI/Panel/Btn")->GetComponent<citadel::engine::BoxCollider>()->SetEnabled(true);
    Play("frame 1 down 640 360");
    GameObject::Find("UI/Panel/Btn")->GetComponent<citadel::engine::BoxCollider>()->SetEnabled(false);
    // The pointer goes from 640 to 670, hence "drag 30". The release at the same 670 adds no
    // second drag, and no click is heard because the collider is off by then.
    Play("frame 1 move 670 360\nframe 2 up 670 360");
    state.DoString("result = table.concat(heard, '|')");
    EXPECT_EQ(Global("result"), "drag 30");
}

}  // namespace
