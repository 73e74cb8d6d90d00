// Cameras and messages as scripts reach them, through the real binder and real Lua.
#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/Messages.h"
#include "platform/engine/Screen.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"

using namespace citadel::engine;

namespace {

// Binds the engine into a fresh Lua state for each test and empties the static registry
// afterwards, so no registration carries over.
class SceneScriptTest : public citadel::testing::LuaTest {
protected:
    SceneScriptTest() {
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Taken after BindAll, so references made by the binding count as part of the baseline.
        baseline = state.ReferenceCount();
    }
    ~SceneScriptTest() override { citadel::lua::LuaBindings::Clear(); }
};

}  // namespace

TEST_F(SceneScriptTest, ScriptsFindTheMainCameraByTagAndConvertPoints) {
    // Set before the script runs, because the expected pixels depend on this size and its 2:1
    // shape.
    Screen::SetResolution(200, 100);
    Run(R"(
        local go = GameObject.New("Main Camera")
        go.tag = Camera.MainTag
        local cam = go:AddComponent("Camera")
        cam.fieldOfView = 90
        cam.clearMode = Camera.ClearMode.SolidColor
        same = Camera.Main() == cam and GameObject.FindByTag("MainCamera") == go
        local p = cam:WorldToPixel(Vector3(1, 0.5, 2))
        px, py, pz = p.x, p.y, p.z
        local back = cam:PixelToWorld(p)
        bx = back.x
        cam.target = RenderTarget.New(64, 32)
        cam:Render()
        renders = Camera.RenderCount()
        area = cam.pixelArea.width
    )");
    EXPECT_TRUE(Eval<bool>("same"));
    // With a 90 degree view, the half height at depth 2 is 2 and the half width is 4. So x = 1
    // lands at (1 + 1/4) / 2 * 200 = 125, and y = 0.5 at (1 + 0.5/2) / 2 * 100 = 62.5. The z value
    // keeps the depth, which lets PixelToWorld find the point again.
    EXPECT_NEAR(Eval<double>("px"), 125, 1e-4);
    EXPECT_NEAR(Eval<double>("py"), 62.5, 1e-4);
    EXPECT_NEAR(Eval<double>("pz"), 2, 1e-4);
    EXPECT_NEAR(Eval<double>("bx"), 1, 1e-4);
    EXPECT_EQ(Eval<int>("renders"), 1);
    // Once a target is set, the pixel area follows its 64 pixels and no longer the screen's 200.
    EXPECT_EQ(Eval<int>("area"), 64);
}

TEST_F(SceneScriptTest, AScriptListensForMessagesToItsObjectUntilTheObjectGoes) {
    FrameDriver driver;
    Run(R"(
        got = {}
        bridge = GameObject.New("Bridge")
        Messages.Listen(bridge, "OnPushToken", function(arg) got[#got + 1] = arg end)
    )");
    Messages::SendMessage("Bridge", "OnPushToken", "token-1");
    driver.RunFrame(0.1f);
    EXPECT_EQ(Eval<std::string>("got[1]"), "token-1");
    // Messages are addressed by object name. With Bridge destroyed, the second one finds no
    // receiver: it is logged as dropped and the list keeps its single entry.
    Run("Object.DestroyNow(bridge) bridge = nil");
    Messages::SendMessage("Bridge", "OnPushToken", "token-2");
    driver.RunFrame(0.1f);
    EXPECT_EQ(Eval<int>("#got"), 1);
    EXPECT_TRUE(log.Contains("message to Bridge.OnPushToken dropped"));
}
