// Scripts drive the UI: they build a screen, inject input through
// UIInputDevice, and hear of it through a button's click callbacks; an
// input replay drives the same script.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Screen.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/UIInputDevice.h"
#include "platform/ui/UIInputReplay.h"
#include "platform/ui/bindings/ScriptBindings.h"

namespace {

// One world unit per pixel, the screen's centre at the origin; the button
// covers pixels 590..690 x 335..385.
constexpr const char* kScreen = R"lua(
local screen = Prefab.Decode([[{
  "prefab": 1,
  "root": {"name": "UI", "components": [{"type": "UIRoot"}], "children": [
    {"name": "Camera", "components": [
      {"type": "Camera", "fields": {"projection": "orthographic", "orthoHalfHeight": 360,
                                    "nearPlane": -10, "farPlane": 10}},
      {"type": "UIInputHandler", "fields": {"dragThreshold": 8}}]},
    {"name": "Panel", "components": [{"type": "UIPanel"}], "children": [
      {"name": "Btn", "components": [
        {"type": "UIWidget", "fields": {"width": 100, "height": 50}},
        {"type": "BoxCollider", "fields": {"size": [100, 50, 0]}},
        {"type": "UIButtonControl", "fields": {"normalSprite": "btn"}}]}]}]}
}]]):Instantiate()
button = GameObject.Find("UI/Panel/Btn"):GetComponent("UIButtonControl")
clicks = {}
button:AddOnClick(function()
  local touch = UIInputDevice.currentTouch
  clicks[#clicks + 1] = string.format("%s at %d,%d by %d", touch.pressed.name, touch.position.x,
                                      touch.position.y, touch.id)
end)
)lua";

// Lets Lua code build the screen in kScreen, send input and collect clicks, then reads the results
// back through Eval. Run(kScreen) must come first, as it creates the globals button and clicks
// that the tests rely on. The click callback notes the pressed object, position and pointer id of
// the current touch, so one line of text shows which input caused which click. Input is queued on
// the device and takes effect when Frames() or the test's loop runs a frame.
class UIInputLuaTest : public citadel::testing::LuaTest {
protected:
    UIInputLuaTest() {
        citadel::uikit::UIInputDevice::Reset();
        citadel::engine::Screen::SetResolution(1280, 720);
        citadel::lua::LuaBindings::Clear();
        // The engine's and the UI's bindings have to be registered before BindAll puts them into
        // the Lua state.
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Counted after binding, so references the bindings hold belong to the baseline.
        baseline = state.ReferenceCount();
    }
    ~UIInputLuaTest() override {
        // The button's callbacks hold references into the state.
        citadel::engine::ResetEngine();
        citadel::lua::LuaBindings::Clear();
        citadel::uikit::UIInputDevice::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(1.0f / 30.0f);
    }
    citadel::engine::FrameDriver driver;
};

TEST_F(UIInputLuaTest, AScriptInjectsAClickAndHearsItWithTheCurrentTouch) {
    Run(kScreen);
    // A key can be given by name or by code, and 65 is the code of A, checked below. The three
    // calls queue up and are handled together in the next frame.
    Run("UIInputDevice.Click(640, 360); UIInputDevice.Key('Return'); UIInputDevice.Key(65)");
    Frames(1);
    // The left mouse button has pointer id -1. A single entry also shows that Return, sent to the
    // selected button, made no click of its own.
    EXPECT_EQ(Eval<std::string>("table.concat(clicks, '; ')"), "Btn at 640,360 by -1");
    EXPECT_TRUE(Eval<bool>("UIInputDevice.IsKeyDown(UIInputDevice.KeyCode('A'))"));
    EXPECT_EQ(Eval<std::string>("UIInputDevice.selectedObject.name"), "Btn");
    // Outside a callback the current touch is nil, so a script has to read it while it is being
    // called.
    EXPECT_TRUE(Eval<bool>("UIInputDevice.currentTouch == nil"));
    // A bad argument comes up as a Lua error that carries the script's name and line.
    EXPECT_EQ(ErrorOf("UIInputDevice.Key('Enter')"), "test:1: unknown key \"Enter\"");
    EXPECT_EQ(ErrorOf("UIInputDevice.PointerDown(1, 2, 7)"),
              "test:1: the button must be 0 (left), 1 (right) or 2 (middle)");
}

TEST_F(UIInputLuaTest, AReplayClicksTheScriptsButtonByTouchButNotAfterADrag) {
    Run(kScreen);
    std::string error;
    // The touch moves by 4 and 2 pixels, within the threshold of 8, and clicks. The mouse moves 20
    // pixels and becomes a drag, so its release is no click. The right click lies just inside the
    // button's corner at (690, 385); 0.3 s is nine frames of 1/30 s, after the drag is over.
    auto replay = citadel::uikit::UIInputReplay::Parse(
        "frame 2 touch 3 began 600 340\nframe 3 touch 3 ended 604 342\n"
        "frame 5 down 640 360\nframe 6 move 660 360\nframe 7 up 660 360\n"
        "time 0.3 click 689 384 right",
        "bot", error);
    ASSERT_TRUE(replay) << error;
    while (!replay->finished()) {
        // Unlike Play() in the input fixture, no starting point is subtracted: the script's frames
        // and times are the engine's own.
        replay->InjectDue(citadel::engine::Time::frameCount() + 1,
                          citadel::engine::Time::preciseUnscaledTime() + 1.0 / 30.0);
        Frames(1);
    }
    // The touch click reports where it was released, not where it began, with its own id 3; the
    // right button reports -2.
    EXPECT_EQ(Eval<std::string>("table.concat(clicks, '; ')"), "Btn at 604,342 by 3; Btn at 689,384 by -2");
}

}  // namespace
