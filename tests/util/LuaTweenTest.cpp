// The scripts' tweens: straight from C++, and through the real Lua bridge
// with real scripts stepped by the frame driver.
#include <gtest/gtest.h>

#include "platform/engine/AudioSource.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/tween/Tween.h"
#include "platform/tween/bindings/ScriptBindings.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/ScriptBindings.h"
#include "util/LuaTween.h"
#include "util/ScriptBindings.h"

using namespace citadel::engine;
using citadel::uikit::UIWidget;

namespace {

// Gives a test a Lua state with the engine, tween, UI and utility bindings in it, and a frame
// driver whose steps move the tweens on. Time passes only in the steps a test asks for, so values
// halfway through a tween can be checked exactly.
class LuaTweenTest : public citadel::testing::LuaTest {
protected:
    LuaTweenTest() {
        // The registrations are static, so those of an earlier test are dropped first. All four
        // groups must be registered before BindAll, which puts what is registered at that moment
        // into the state.
        citadel::lua::LuaBindings::Clear();
        RegisterEngineBindings();
        citadel::tween::RegisterTweenBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::util::RegisterUtilBindings();
        citadel::lua::LuaBindings::BindAll(state);
        // Taken after BindAll, so references made while binding belong to the starting count.
        baseline = state.ReferenceCount();
    }
    ~LuaTweenTest() override {
        // Tweens live in a static manager and would run on into the next test, an endless one for
        // good. This body runs before the base class is destroyed, so tweens holding script
        // callbacks go first.
        citadel::tween::TweenManager::KillAll();
        citadel::lua::LuaBindings::Clear();
    }

    FrameDriver driver;
};

}  // namespace

TEST_F(LuaTweenTest, AWidgetSizeIsCutToWholeUnitsAndCallsBackWhenTheHeightIsDone) {
    auto* widget = GameObject::Create("w")->AddComponent<UIWidget>();
    widget->SetWidth(100);
    widget->SetHeight(10);
    int calls = 0;
    // The height is checked inside the callback, which shows that the final size is already on the
    // widget when the callback runs.
    LuaTween::DoWidgetSize(widget, 200.9f, 50.7f, 1.0f, [&] {
        ++calls;
        EXPECT_EQ(widget->height(), 50);
    });
    driver.RunFrame(0.5f);
    // Halfway from 100 to 200.9 is 150.45 and from 10 to 50.7 is 30.35; the widget shows 150 and
    // 30.
    EXPECT_EQ(widget->width(), 150);
    EXPECT_EQ(widget->height(), 30);
    EXPECT_EQ(calls, 0);
    driver.RunFrame(0.5f);
    // 200.9 ends as 200, not 201: the fraction is dropped, not rounded.
    EXPECT_EQ(widget->width(), 200);
    EXPECT_EQ(calls, 1);
}

TEST_F(LuaTweenTest, KillingAWidgetsTweensCompletesThemOnRequest) {
    auto* widget = GameObject::Create("w")->AddComponent<UIWidget>();
    int calls = 0;
    LuaTween::DoWidgetSize(widget, 40.0f, 60.0f, 5.0f, [&] { ++calls; });
    // Width and height are separate tweens on the same target, hence 2. Passing true takes both to
    // their end values at once, long before the 5 seconds are over, and the callback still runs
    // just once for the pair.
    EXPECT_EQ(LuaTween::DOKill(widget, true), 2);
    EXPECT_EQ(widget->width(), 40);
    EXPECT_EQ(widget->height(), 60);
    EXPECT_EQ(calls, 1);
    // Nothing is left to kill, and a null target also counts as 0 instead of being an error.
    EXPECT_EQ(LuaTween::DOKill(widget), 0);
    EXPECT_EQ(LuaTween::DOKill(nullptr), 0);
}

TEST_F(LuaTweenTest, TweenOperationsOnNoTargetAreScriptErrors) {
    // Starting a tween needs a target, so null throws here.
    EXPECT_THROW(LuaTween::DOMove(nullptr, 1, 2, 3, 1), citadel::ScriptError);
    EXPECT_THROW(LuaTween::VolumeFade(nullptr, 0, 1), citadel::ScriptError);
    EXPECT_THROW(LuaTween::DoWidgetSize(nullptr, 1, 1, 1, {}), citadel::ScriptError);
    // These two take a tween, not a target, and hand a null one back, so calls can be chained on
    // it. The unary plus turns the lambda into a plain function pointer.
    EXPECT_EQ(LuaTween::OnComplete(nullptr, +[] {}), nullptr);
    EXPECT_EQ(LuaTween::Loops(nullptr, 2), nullptr);
}

TEST_F(LuaTweenTest, AScriptTweensMovesScalesFadesAndResizes) {
    // Names without local are globals, so that the later script and the Eval calls can read them;
    // a local ends with its own chunk.
    Run(R"(
        mover = GameObject.New("mover")
        local t = LuaTween.DOLocalMoveY(mover.transform, 10, 1)
        moved = 0
        LuaTween.OnComplete(t, function() moved = moved + 1 end)

        local panel = GameObject.New("panel")
        widget = panel:AddComponent("UIWidget")
        LuaTween.DoWidgetSize(widget, 200.9, 50.7, 0.5, function()
            sized = widget.width .. "x" .. widget.height
        end)

        looper = GameObject.New("looper")
        endless = LuaTween.Loops(LuaTween.DOScale(looper.transform, 2, 0.25), -1, LoopType.Yoyo)

        music = GameObject.New("music"):AddComponent("AudioSource")
        LuaTween.VolumeFade(music, 0.25, 0.5)
        jumper = GameObject.New("jumper")
        LuaTween.DOJump(jumper.transform, 4, 0, 0, 3, 1, 2)
        spinner = GameObject.New("spinner")
        LuaTween.DoRotate(spinner.transform, 0, 90, 0, 1)
        LuaTween.DOMove(GameObject.New("a").transform, 1, 2, 3, 1)
        LuaTween.DOLocalMove(GameObject.New("b").transform, 1, 2, 3, 1)
    )");
    // Four steps of 0.25 make one second, enough for the longest of the finite tweens. The yoyo
    // scale has a loop count of -1 and is still running afterwards.
    driver.RunDeterministic(4, 0.25f);
    // The looping state must be read before DOKill ends it. Completion is asked for, but an
    // endless tween has no end to go to: it is counted as killed and becomes inactive without
    // being complete.
    Run(R"(
        y = mover.transform.localPosition.y
        volume = music.volume
        landed = jumper.transform.position.x
        turned = spinner.transform.eulerAngles.y
        stillLooping = endless:IsActive()
        killed = LuaTween.DOKill(looper.transform, true)
        stopped = not endless:IsActive() and not endless:IsComplete()
    )");
    EXPECT_EQ(Eval<int>("moved"), 1);
    EXPECT_FLOAT_EQ(Eval<float>("y"), 10.0f);
    EXPECT_EQ(Eval<std::string>("sized"), "200x50");
    EXPECT_FLOAT_EQ(Eval<float>("volume"), 0.25f);
    EXPECT_FLOAT_EQ(Eval<float>("landed"), 4.0f);
    EXPECT_NEAR(Eval<float>("turned"), 90.0f, 1e-3f);
    EXPECT_TRUE(Eval<bool>("stillLooping"));
    EXPECT_EQ(Eval<int>("killed"), 1);
    EXPECT_TRUE(Eval<bool>("stopped"));
}

TEST_F(LuaTweenTest, AScriptCallbackMayKillTheTweensOfAnotherTarget) {
    // The order of creation matters: the scale tween is made first and is stepped first, so its
    // callback can kill the follower before the follower's turn.
    Run(R"(
        local first = GameObject.New("first")
        second = GameObject.New("second")
        LuaTween.OnComplete(LuaTween.DOScale(first.transform, 3, 0.25), function()
            killedInCallback = LuaTween.DOKill(second.transform)
        end)
        follower = LuaTween.DOLocalMoveY(second.transform, 5, 1)
    )");
    // The 0.25 second scale ends in this step, and its callback removes another tween while the
    // manager is still stepping.
    driver.RunFrame(0.25f);
    // A further frame shows that the killed tween stays dead and does not move its target later.
    driver.RunFrame(0.25f);
    EXPECT_EQ(Eval<int>("killedInCallback"), 1);
    // Killed before its own step of that frame: it never moved.
    EXPECT_FLOAT_EQ(Eval<float>("second.transform.localPosition.y"), 0.0f);
    EXPECT_FALSE(Eval<bool>("follower:IsActive()"));
}

TEST_F(LuaTweenTest, ScriptMistakesRaiseLuaErrors) {
    // The C++ ScriptError arrives in the script as a Lua error, with the name of the called
    // function in its text.
    EXPECT_NE(ErrorOf("LuaTween.DOMove(nil, 1, 2, 3, 1)").find("DOMove: the target is null"), std::string::npos);
    Run("t = LuaTween.DOScale(GameObject.New('s').transform, 2, 1)");
    // The tween and the count are valid, so the error can only come from the loop type.
    EXPECT_NE(ErrorOf("LuaTween.Loops(t, 2, 9)").find("no loop type 9"), std::string::npos);
    EXPECT_NE(ErrorOf("LuaTween.OnComplete(t, 5)").find("function expected"), std::string::npos);
}

TEST_F(LuaTweenTest, ACallbackOfADisposedStateDoesNothing) {
    citadel::lua::LuaState other;
    other.OpenLibs();
    citadel::lua::LuaBindings::BindAll(other);
    // The leading = in the chunk name makes Lua print the name as it stands in messages.
    other.DoString(R"(
        local go = GameObject.New("go")
        LuaTween.OnComplete(LuaTween.DOScale(go.transform, 2, 0.5), function() error("must not run") end)
    )", "=other");
    // The tween belongs to the static manager and outlives the state. Its callback now refers to a
    // closed state and must do nothing when its time comes.
    other.Dispose();
    driver.RunDeterministic(2, 0.25f);
    EXPECT_EQ(citadel::tween::TweenManager::ActiveCount(), 0);
    EXPECT_FALSE(log.Contains("must not run"));
    // The scale reached its end value, so the tween did run through the point where the callback
    // was due.
    EXPECT_FLOAT_EQ(GameObject::Find("go")->transform()->localScale().x, 2.0f);
}

TEST_F(LuaTweenTest, ScriptsReachTheUtilitiesOverTheToolkit) {
    Run(R"(
        local root = GameObject.New("UIRootPrefab"):AddComponent("UIRoot")
        root.manualHeight = 1440
        local size = Util.UIScreenSize()
        w, h = size.x, size.y
        local panel = GameObject.New("panel"):AddComponent("UIPanel")
        panel.transform:SetParent(root.transform)
        panel.clipping = UIPanel.Clipping.SoftClip
        panel.baseClipRegion = Vector4.New(0, 0, 100, 50)
        local area = Util.GetClipArea(panel)
        left, bottom, right, top = area.x, area.y, area.z, area.w
    )");
    // The width is 1280 * 1440 / 720 = 2560, for a screen of 1280 x 720.
    EXPECT_EQ(Eval<float>("w"), 2560.0f);
    EXPECT_EQ(Eval<float>("h"), 1440.0f);
    // The region is a centre and a size: 100 x 50 around (0, 0) gives -50 to 50 and -25 to 25. The
    // vector carries left, bottom, right and top in x, y, z and w.
    EXPECT_EQ(Eval<float>("left"), -50.0f);
    EXPECT_EQ(Eval<float>("bottom"), -25.0f);
    EXPECT_EQ(Eval<float>("right"), 50.0f);
    EXPECT_EQ(Eval<float>("top"), 25.0f);
}
