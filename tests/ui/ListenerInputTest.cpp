// The script listener driven by real input: injected pointer events go
// through the UI camera's event system to the listener's script handlers.
#include <gtest/gtest.h>

#include "platform/engine/Screen.h"
#include "platform/ui/UIInputDevice.h"
#include "ui/UIFixture.h"

namespace {

// The handlers write one text entry per event to the Lua table `heard`. `note` joins its arguments
// with spaces and stops at the first nil, so an event without a value leaves just its name and the
// object's, while false is still written.
class ListenerInputTest : public citadel::testing::UITest {
protected:
    ListenerInputTest() {
        // The input device is shared by all tests, so it is reset here and again in the destructor
        // to keep one test's pointer out of the next.
        citadel::uikit::UIInputDevice::Reset();
        // At this size the screen's centre is (640, 360), the point the tests press.
        citadel::engine::Screen::SetResolution(1280, 720);
        // "Panel/Btn" covers pixels 590..690 x 310..410; its OnPress handler
        // switches its own collider off when `lock` is set.
        Run(R"(
            heard = {}
            local function note(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end
                heard[#heard + 1] = table.concat(t, " ") end
            NoviceGuideManager = { AfterClickButton = function(path) note("guide", path) end }
            TriggerManager = { AfterClickButton = function(go) note("trigger", go.name) end }
            local ui = Prefab.Decode([[{"prefab": 1, "root": {"name": "UI", "components": [{"type": "UIRoot"}],
              "children": [{"name": "Camera", "components": [{"type": "Camera"}, {"type": "UIInputHandler"}]},
                {"name": "Panel", "components": [{"type": "UIPanel"}], "children": [
                  {"name": "Btn", "components": [{"type": "UIWidget"},
                                                 {"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}]}]}]}}]]):Instantiate()
            local btn = ui.transform:Find("Panel/Btn").gameObject
            local l = Core.Utilities.UIUtil.AddComponent(btn, "LuaUIEventListener")
            l:RegisterDelegate("OnPress", function(obj, down)
                note("OnPress", obj.name, down)
                if lock and down then btn:GetComponent("BoxCollider").enabled = false end
            end)
            for _, name in ipairs({"OnClick", "OnDragStart", "OnDrag", "OnDragEnd"}) do
                l:RegisterDelegate(name, function(obj, a) note(name, obj.name, a and tostring(a.x)) end)
            end
        )");
    }
    ~ListenerInputTest() override { citadel::uikit::UIInputDevice::Reset(); }

    // Injected input takes effect as frames run, so the tests run one after each step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(1.0f / 30.0f);
    }
};

// A single frame carries the press, the release and the click. The trigger hook comes before the
// press handler, the guide hook before OnClick.
TEST_F(ListenerInputTest, AClickTellsTheHooksThenTheHandlers) {
    Run("UIInputDevice.Click(640, 360)");
    Frames(1);
    EXPECT_EQ(Eval<std::string>("table.concat(heard, '|')"),
              "trigger Btn|OnPress Btn true|OnPress Btn false|guide Panel/Btn|OnClick Btn");
}

TEST_F(ListenerInputTest, ACollidersSwitchedOffMidPressDropsTheClickButTheDragArrives) {
    // With `lock` set the press handler switches the collider off, so "OnPress Btn false", the
    // guide entry and OnClick are all absent from the result.
    Run("lock = true; UIInputDevice.PointerDown(640, 360)");
    Frames(1);
    Run("UIInputDevice.PointerMove(660, 360)");
    Frames(1);
    // Going back from 660 to 640 gives the -20 of the second OnDrag, ahead of OnDragEnd.
    Run("UIInputDevice.PointerUp(640, 360)");
    Frames(1);
    EXPECT_EQ(Eval<std::string>("table.concat(heard, '|')"),
              "trigger Btn|OnPress Btn true|OnDragStart Btn|OnDrag Btn 20|OnDrag Btn -20|OnDragEnd Btn");
}

}  // namespace
