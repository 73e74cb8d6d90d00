// LuaBehaviour, LuaPanel and LuaUIEventListener driven by real scripts: the
// toolkit's events arrive through the event interface as the event system
// delivers them.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "ui/LuaPanel.h"
#include "ui/LuaUIEventListener.h"
#include "ui/UIFixture.h"

namespace {

using citadel::engine::GameObject;
using Core::Common::LuaUIEventListener;

// Calls the components' event methods directly, without pointer input. `Button()` builds the
// objects and handlers, `Heard()` joins what they wrote, and `collider` lets a test switch the
// gated events off.
class ScriptUIComponentsTest : public citadel::testing::UITest {
protected:
    // "Panel/Btn" with a collider and a listener whose handlers append to
    // the global `heard`; the guide hooks append too.
    LuaUIEventListener& Button() {
        GameObject* panel = GameObject::Create("Panel");
        GameObject* btn = GameObject::Create("Btn");
        // The parent gives the path "Panel/Btn" that the script looks up and the guide hook
        // reports.
        btn->transform()->SetParent(panel->transform());
        collider = btn->AddComponent<citadel::engine::BoxCollider>();
        Run(R"(
            heard = {}
            local function note(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end
                heard[#heard + 1] = table.concat(t, " ") end
            NoviceGuideManager = { AfterClickButton = function(path) note("guide", path) end }
            TriggerManager = { AfterClickButton = function(go) note("trigger", go.name) end }
            local btn = GameObject.Find("Panel/Btn")
            local l = Core.Utilities.UIUtil.AddComponent(btn, "LuaUIEventListener")
            for _, name in ipairs({"OnClick", "OnPress", "OnDrag", "OnHover", "OnDrop"}) do
                l:RegisterDelegate(name, function(obj, a) note(name, obj.name, a) end)
            end
            listener = l
        )");
        // The script added the listener, so it is fetched from the object here.
        return *btn->GetComponent<LuaUIEventListener>();
    }
    // Entries come in the order they were written, with "|" between them; "" when nothing was
    // heard.
    std::string Heard() {
        return Eval<std::string>("table.concat(heard, '|')");
    }

    // Null until `Button()` has run.
    citadel::engine::BoxCollider* collider = nullptr;
};

TEST_F(ScriptUIComponentsTest, AClickTellsTheGuideTheParentAndNameThenCallsOnClick) {
    LuaUIEventListener& listener = Button();
    // No value reaches the OnClick handler, and `note` stops at the first nil, so the entry ends
    // at the object's name.
    listener.OnClick();
    EXPECT_EQ(Heard(), "guide Panel/Btn|OnClick Btn");
}

TEST_F(ScriptUIComponentsTest, APressTellsTheTriggerScriptFirstAndAReleaseCallsOnlyTheHandler) {
    LuaUIEventListener& listener = Button();
    listener.OnPress(true);
    // The release skips the trigger hook, which leaves three entries rather than four.
    listener.OnPress(false);
    EXPECT_EQ(Heard(), "trigger Btn|OnPress Btn true|OnPress Btn false");
}

TEST_F(ScriptUIComponentsTest, ADisabledColliderDropsGatedEventsButNotDrags) {
    LuaUIEventListener& listener = Button();
    // With the collider off, click, press, hover and drop leave nothing, not even the guide or
    // trigger entries; only the drag is heard.
    collider->SetEnabled(false);
    listener.OnClick();
    listener.OnPress(true);
    listener.OnHover(true);
    listener.OnDrop(nullptr);
    listener.OnDrag({3.0f, 4.0f});
    EXPECT_EQ(Eval<int>("#heard"), 1);
    // Compares the first 11 characters, "OnDrag Btn " with its last space, and leaves open how the
    // drag vector after them is printed.
    EXPECT_EQ(Eval<std::string>("heard[1]:sub(1, 11)"), "OnDrag Btn ");
    EXPECT_FALSE(Eval<bool>("listener.isColliderEnabled"));
}

TEST_F(ScriptUIComponentsTest, MonitorClickBehavesAsAClickAndMonitorOperatorCallsByName) {
    Button();
    Run("listener:MonitorClick() listener:MonitorOperator('OnHover')");
    EXPECT_EQ(Heard(), "guide Panel/Btn|OnClick Btn|OnHover Btn");
    // The monitor calls obey the collider too: the count stays at the three entries of the first
    // round.
    collider->SetEnabled(false);
    Run("listener:MonitorClick() listener:MonitorOperator('OnHover')");
    EXPECT_EQ(Eval<int>("#heard"), 3);
}

TEST_F(ScriptUIComponentsTest, ARegistrationTwiceKeepsTheFirstAndLogsEachExtraCall) {
    LuaUIEventListener& listener = Button();
    Run(R"(
        listener:RegisterDelegate("OnClick", function() heard[#heard + 1] = "second" end)
        listener:RegisterDelegate("OnClick", function() heard[#heard + 1] = "third" end)
    )");
    // Each matching line adds 1. `Button()` already registered OnClick, so both registrations
    // above are extras and give 2.
    std::size_t logged = 0;
    for (const auto& line : log.lines())
        logged += line.message.find("LuaBehaviour:RegisterDelegate  add the same delegate 2.") != std::string::npos;
    EXPECT_EQ(logged, 2u);
    listener.OnClick();
    EXPECT_EQ(Heard(), "guide Panel/Btn|OnClick Btn");
    // Removing a name that was never registered has no effect. The click afterwards still tells
    // the guide, which adds the third entry, but no handler follows.
    Run("listener:RemoveDelegate('OnClick') listener:RemoveDelegate('Missing')");
    listener.OnClick();
    EXPECT_EQ(Heard(), "guide Panel/Btn|OnClick Btn|guide Panel/Btn");
}

TEST_F(ScriptUIComponentsTest, AHandlerErrorIsLoggedAndTheEventGoesNoFurther) {
    LuaUIEventListener& listener = Button();
    Run("listener:RemoveDelegate('OnClick') listener:RegisterDelegate('OnClick', function() error('boom') end)");
    // Called from C++, the error ends in the log; the same click made from a script raises it to
    // that script.
    listener.OnClick();
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_NE(ErrorOf("listener:MonitorClick()").find("boom"), std::string::npos) << "scripts see their own error";
}

TEST_F(ScriptUIComponentsTest, HandlersOfADisposedStateDoNothing) {
    GameObject* go = GameObject::Create("Btn");
    go->AddComponent<citadel::engine::BoxCollider>();
    auto* listener = go->AddComponent<LuaUIEventListener>();
    {
        citadel::lua::LuaState other;
        other.OpenLibs();
        other.DoString("function f() x = 1 end");
        listener->RegisterDelegate("OnClick", other.GetFunction("f"));
        // The listener still holds `f` when its state is disposed, so the events below must notice
        // this and neither call it nor log an exception.
        other.Dispose();
    }
    listener->OnClick();
    listener->OnDrag({1.0f, 1.0f});
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Exception), 0u);
    // The stored handler is given up here, after its state has gone.
    citadel::engine::Object::DestroyNow(go);
}

TEST_F(ScriptUIComponentsTest, APanelForwardsItsLifecycleAndReleasesItsFunctionsWhenDestroyed) {
    Run(R"(
        heard = {}
        panelObject = GameObject.New("Window")
        local p = panelObject:AddComponent("LuaPanel")
        for _, name in ipairs({"Start", "OnEnable", "OnDisable", "OnDestroy", "OnRecycle"}) do
            p:RegisterDelegate(name, function() heard[#heard + 1] = name end)
        end
        p.canPool = true
        panel = p
    )");
    // The handlers were registered after AddComponent, so the first OnEnable is not heard. This
    // frame brings Start.
    driver.RunFrame(0.02f);
    Run("panelObject:SetActive(false) panelObject:SetActive(true) panel:OnRecycle()");
    EXPECT_TRUE(Eval<bool>("panel.canPool"));
    // Counted after the scripts above have run, so that the drop after destruction is just the
    // five functions registered on the panel.
    const std::size_t held = state.ReferenceCount();
    // Destroying the active object sends OnDisable before OnDestroy, which is the second OnDisable
    // in the expected text.
    citadel::engine::Object::DestroyNow(GameObject::Find("Window"));
    EXPECT_EQ(Eval<std::string>("table.concat(heard, ' ')"), "Start OnDisable OnEnable OnRecycle OnDisable OnDestroy");
    EXPECT_EQ(held - state.ReferenceCount(), 5u) << "every function is released";
}

}  // namespace
