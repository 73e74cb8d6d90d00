// The scene anchors as scripts use them, through the real binder and real
// Lua, over the demo's first-scene prefabs.
#include "assets/SceneCite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/ScriptBindings.h"
#include "platform/engine/Camera.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "platform/ui/UIInputHandler.h"
#include "util/file/FileTool.h"

namespace GameFramework {
namespace {

using citadel::engine::Camera;
using citadel::engine::Color;
using citadel::engine::SceneLighting;

// Binds the engine, UI and asset types into the fixture's Lua state and resets the static anchors
// before and after each test, so none sees another's scene objects or loans.
class SceneCiteTest : public citadel::testing::LuaTest {
protected:
    SceneCiteTest() {
        SceneCite::Reset();
        citadel::lua::LuaBindings::Clear();
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::assets::RegisterAssetsBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Taken after binding, so references held by the bindings themselves count as part of the
        // baseline.
        baseline = state.ReferenceCount();
    }
    ~SceneCiteTest() override {
        // A derived destructor runs before the base one, so the Lua state still exists while the
        // anchors and bindings are dropped.
        SceneCite::Reset();
        citadel::lua::LuaBindings::Clear();
    }

    // The demo's first scene: its prefabs, instantiated.
    void LoadDemoScene() {
        // A failed ASSERT in this helper ends the helper, not the test that called it.
        const std::filesystem::path folder = std::filesystem::path(CITADEL_SOURCE_DIR) / "content/demo/Scene/First";
        for (const char* file : {"MainCamera.prefab", "UIRootPrefab.prefab"}) {
            const auto text = Core::FileTool::ReadAllText((folder / file).string());
            ASSERT_TRUE(text) << file;
            std::string error;
            const auto prefab = citadel::engine::Prefab::Decode(*text, &error);
            ASSERT_NE(prefab, nullptr) << error;
            // Instantiating puts the objects into the scene, where SceneCite.Init later finds them
            // by tag and by name.
            ASSERT_NE(prefab->Instantiate(), nullptr);
        }
    }
};

}  // namespace

TEST_F(SceneCiteTest, InitFindsTheDemoScenesAnchorsAndKeepsThemAcrossLoads) {
    LoadDemoScene();
    // An x of 0.1, set before Init, shows up in the UI camera only if Init copies the viewport.
    Camera::Main()->SetViewport({0.1f, 0, 0.8f, 1});
    // Results go into Lua globals, because Eval runs as a separate chunk and could not see locals
    // of this one.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.Init()
        mainIsTagged = SceneCite.mainCamera == Camera.Main() and SceneCite._mainCamera == SceneCite.mainCamera
        uiName = SceneCite.uiCamera2D.gameObject.name
        rootName = SceneCite.uiLayer2D.gameObject.name
        uiViewportX = SceneCite.uiCamera2D.viewport.x
        screenW = SceneCite.GetScreenWH.x
        hasHandler = SceneCite._eventSystem ~= nil
    )");
    EXPECT_TRUE(Eval<bool>("mainIsTagged"));
    EXPECT_EQ(Eval<std::string>("uiName"), "Camera");
    EXPECT_EQ(Eval<std::string>("rootName"), "UIRootPrefab");
    EXPECT_NEAR(Eval<double>("uiViewportX"), 0.1, 1e-6) << "the UI camera takes the main camera's viewport";
    EXPECT_EQ(Eval<int>("screenW"), 1280);
    EXPECT_TRUE(Eval<bool>("hasHandler"));
    citadel::engine::SceneManager::RegisterScene("Battle");
    citadel::engine::SceneManager::LoadScene("Battle");
    EXPECT_NE(SceneCite::mainCamera(), nullptr);
    EXPECT_NE(SceneCite::uiCamera2D(), nullptr);
}

TEST_F(SceneCiteTest, AmbientLightLoansKeepTheUiLightUntilTheLastEnds) {
    // The scene's blue of 0.3 and the UI light's 0.8867 differ clearly, so blue alone tells which
    // light is on.
    SceneLighting::SetAmbientLight({0.1f, 0.2f, 0.3f, 1});
    // The loan count goes 1, 2, 1, 0, and the scene light comes back when it reaches 0.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.ChangeAmbientLight()
        SceneCite.ChangeAmbientLight()
        SceneCite.ReverAmbientLight()
        afterOneOut = SceneLighting.ambientLight.b
        count = SceneCite._ambientLightCount
        SceneCite.ReverAmbientLight()
        afterBothOut = SceneLighting.ambientLight.b
    )");
    EXPECT_NEAR(Eval<double>("afterOneOut"), 0.8867, 1e-6) << "two in, one out keeps the UI light";
    EXPECT_EQ(Eval<int>("count"), 1);
    EXPECT_NEAR(Eval<double>("afterBothOut"), 0.3, 1e-6) << "the last out restores the scene light";

    // A scene that changed its own light during a loan keeps it; without a
    // loan the count is set to 0 and the scene light only comes back over
    // the UI light.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.ChangeAmbientLight()
        SceneLighting.ambientLight = Color(1, 0, 0, 1)
        SceneCite.ReverAmbientLight()
        keptRed = SceneLighting.ambientLight.r
        SceneCite.ReverAmbientLight()
        countWithoutLoan = SceneCite._ambientLightCount
        SceneCite.ChangeAmbientLight()
        SceneLighting.ambientLight = Color(0, 1, 0, 1)
        SceneCite.UpdateSceneAmbientLight()
        savedGreen = SceneCite.sceneLight.g
        relent = SceneLighting.ambientLight.b
    )");
    // Ending the loan finds red instead of the UI light and leaves it alone. 1.0 is exact in
    // floating point, so no tolerance is needed.
    EXPECT_EQ(Eval<double>("keptRed"), 1.0);
    // This revert had no loan to end: the count stays at 0 instead of going to -1, so the next
    // loan starts again from 1.
    EXPECT_EQ(Eval<int>("countWithoutLoan"), 0);
    EXPECT_EQ(Eval<double>("savedGreen"), 1.0) << "a new scene's light is saved";
    EXPECT_NEAR(Eval<double>("relent"), 0.8867, 1e-6) << "and the UI light lent again";
}

TEST_F(SceneCiteTest, TouchLocksCountAndResetLeavesTheHandlerUntilTheNextAssignment) {
    LoadDemoScene();
    // Init looks up the handler, and the script below indexes _eventSystem, so a nil would stop it
    // with an error.
    SceneCite::Init();
    auto* handler = SceneCite::_eventSystem();
    ASSERT_NE(handler, nullptr);
    // The lock count runs 1, 2, 1, so touch is still locked and the handler off. The reset sets
    // the count to 0 but leaves the handler off; the next assignment of false keeps the count at 0
    // and switches the handler on.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.disableTouch = true
        SceneCite.disableTouch = true
        SceneCite.disableTouch = false
        lockedAfterTwoInOneOut = SceneCite.disableTouch
        handlerOn = SceneCite._eventSystem.enabled
        SceneCite.ResetDisableTouch()
        lockedAfterReset = SceneCite.disableTouch
        handlerOnAfterReset = SceneCite._eventSystem.enabled
        SceneCite.disableTouch = false
        times = SceneCite._disableTimes
        handlerOnAtLast = SceneCite._eventSystem.enabled
    )");
    EXPECT_TRUE(Eval<bool>("lockedAfterTwoInOneOut"));
    EXPECT_FALSE(Eval<bool>("handlerOn"));
    EXPECT_FALSE(Eval<bool>("lockedAfterReset"));
    EXPECT_FALSE(Eval<bool>("handlerOnAfterReset")) << "reset does not touch the handler";
    EXPECT_EQ(Eval<int>("times"), 0) << "never below 0";
    EXPECT_TRUE(Eval<bool>("handlerOnAtLast"));
}

TEST_F(SceneCiteTest, InitPostProcessSetsUpALayerOnceAndASecondCallChangesNothing) {
    LoadDemoScene();
    SceneCite::Init();
    // The third argument is a layer number: 9 becomes the mask 1 << 9 = 512. With nil as the
    // second argument the trigger is the camera's own transform. hdr is switched off between the
    // calls, so a second setup would show as hdr turned on again, and its layer 3 as a mask of 8.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        local cam = SceneCite.mainCamera
        SceneCite.InitPostProcess(cam, nil, 9)
        local post = cam.gameObject:GetComponent("PostEffectLayer")
        firstMask = post.volumeMask
        triggerIsCamera = post.trigger == cam.transform
        hdr = cam.hdr
        cam.hdr = false
        SceneCite.InitPostProcess(cam, nil, 3)
        secondMask = cam.gameObject:GetComponent("PostEffectLayer").volumeMask
        hdrAfterSecond = cam.hdr
    )");
    EXPECT_EQ(Eval<int>("firstMask"), 1 << 9);
    EXPECT_TRUE(Eval<bool>("triggerIsCamera"));
    EXPECT_TRUE(Eval<bool>("hdr"));
    EXPECT_EQ(Eval<int>("secondMask"), 1 << 9);
    EXPECT_FALSE(Eval<bool>("hdrAfterSecond"));
    EXPECT_EQ(SceneCite::mainCamera()->gameObject()->GetComponents<citadel::engine::PostEffectLayer>().size(), 1u);
}

TEST_F(SceneCiteTest, ClearCameraBlanksBothAndRevertRestoresTheirMasks) {
    LoadDemoScene();
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.Init()
        SceneCite.ClearCamera()
        blank = SceneCite.mainCamera.cullMask == 0 and SceneCite.uiCamera2D.cullMask == 0
        SceneCite.RevertCamera()
        mainMask, uiMask = SceneCite.mainCamera.cullMask, SceneCite.uiCamera2D.cullMask
    )");
    EXPECT_TRUE(Eval<bool>("blank"));
    // -33 is every bit except bit 5, and 32 is bit 5 alone, so the two cameras divide the layers
    // between them without overlap.
    EXPECT_EQ(Eval<int>("mainMask"), -33);
    EXPECT_EQ(Eval<int>("uiMask"), 32);
}

TEST_F(SceneCiteTest, ZoomCallsAreLoggedNoOpsUntilTheZoomServiceRegisters) {
    // With no service registered, both calls write a log line and return, so scripts may make them
    // early.
    Run("GameFramework.SceneCite.EnableCameraOpreate(true) GameFramework.SceneCite.CameraResetDefault()");
    EXPECT_TRUE(log.Contains("SceneCite.EnableCameraOpreate(True): no camera zoom service is registered"));
    EXPECT_TRUE(log.Contains("SceneCite.CameraResetDefault(): no camera zoom service"));
    std::vector<std::string> calls;
    // The callbacks capture the local vector by reference, so they must not be called after this
    // test body ends.
    SceneCite::SetCameraZoom({[&](bool v) { calls.push_back(v ? "operate on" : "operate off"); },
                              [&](bool v) { calls.push_back(v ? "gesture on" : "gesture off"); },
                              [&] { calls.push_back("reset"); }});
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.EnableCameraOpreate(false)
        SceneCite.SetJesture(true)
        SceneCite.CameraResetDefault()
    )");
    EXPECT_EQ(calls, (std::vector<std::string>{"operate off", "gesture on", "reset"}));
}

TEST_F(SceneCiteTest, AMissingAnchorIsLoggedAndTheSwitchesSkipIt) {
    // No scene is loaded here, so both cameras are nil. missing is set last: an error in an
    // earlier call would end the chunk and leave it unset.
    Run(R"(
        local SceneCite = GameFramework.SceneCite
        SceneCite.Init()
        SceneCite.ClearCamera()
        SceneCite.RevertCamera()
        SceneCite.disableTouch = true
        missing = SceneCite.mainCamera == nil and SceneCite.uiCamera2D == nil
    )");
    EXPECT_TRUE(Eval<bool>("missing"));
    EXPECT_TRUE(log.Contains("SceneCite.Init: no camera is tagged \"MainCamera\""));
    EXPECT_TRUE(log.Contains("the scene has no \"UIRootPrefab\""));
}

}  // namespace GameFramework
