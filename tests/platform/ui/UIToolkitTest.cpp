// The UI toolkit stand-in: root scaling, panel clip regions, widget size
// tweens.
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Screen.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/WidgetSizeTween.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Covers the parts of the toolkit that work without drawing: the height a root pretends the screen
// has, the list of live roots, a panel's search for its root, its clip region, and size tweens.
// Everything but the tweens is read back directly after a change, with no frame run first. The
// tweens advance only as the driver runs frames. The sizes expected from roots and panels assume a
// screen that starts at 1280 x 720.
class UIToolkitTest : public citadel::testing::EngineTest {};

}  // namespace

TEST_F(UIToolkitTest, TheActiveHeightFollowsTheScalingStyle) {
    auto* root = GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>();
    root->SetManualHeight(1080);
    EXPECT_EQ(root->activeHeight(), 1080);
    // The adjustment is UI units per screen pixel: 1080 / 720.
    EXPECT_FLOAT_EQ(root->pixelSizeAdjustment(), 1.5f);

    root->SetScalingStyle(UIRoot::Scaling::Flexible);
    struct Case {
        int screenHeight;
        int expected;
    };
    // The flexible style takes the screen's own height but holds it between 320 and 1536, so only
    // the first case passes through unchanged.
    for (const Case c : {Case{720, 720}, Case{200, 320}, Case{2000, 1536}}) {
        Screen::SetResolution(1280, c.screenHeight);
        EXPECT_EQ(root->activeHeight(), c.expected) << c.screenHeight;
    }
}

TEST_F(UIToolkitTest, RootsAreListedWhileEnabledInTheOrderTheyCame) {
    auto* first = GameObject::Create("first")->AddComponent<UIRoot>();
    auto* second = GameObject::Create("second")->AddComponent<UIRoot>();
    EXPECT_EQ(UIRoot::list(), (std::vector<UIRoot*>{first, second}));
    first->gameObject()->SetActive(false);
    EXPECT_EQ(UIRoot::list(), (std::vector<UIRoot*>{second}));
    // The first root still exists but is inactive, so removing the second leaves the list empty.
    Object::DestroyNow(second->gameObject());
    EXPECT_TRUE(UIRoot::list().empty());
}

// The search climbs past objects without a root and follows a change of parent made after the
// panel was created.
TEST_F(UIToolkitTest, APanelFindsTheRootAboveIt) {
    auto* root = GameObject::Create("root")->AddComponent<UIRoot>();
    GameObject* middle = GameObject::Create("middle");
    middle->transform()->SetParent(root->transform());
    auto* panel = GameObject::Create("panel")->AddComponent<UIPanel>();
    EXPECT_EQ(panel->root(), nullptr);
    panel->transform()->SetParent(middle->transform());
    EXPECT_EQ(panel->root(), root);
}

TEST_F(UIToolkitTest, TheFinalClipRegionAddsTheOffsetWhenClipping) {
    auto* root = GameObject::Create("root")->AddComponent<UIRoot>();
    root->SetManualHeight(1080);  // 1.5 UI units per pixel of a 720-pixel screen
    auto* panel = GameObject::Create("panel")->AddComponent<UIPanel>();
    panel->transform()->SetParent(root->transform());
    panel->SetBaseClipRegion({10.0f, 20.0f, 300.0f, 400.0f});
    panel->SetClipOffset({5.0f, -5.0f});

    // A panel that does not clip ignores its region and offset and reports the whole screen in UI
    // units, 1280 x 1.5 by 720 x 1.5.
    EXPECT_EQ(panel->finalClipRegion(), Vector4(0.0f, 0.0f, 1920.0f, 1080.0f));
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    // The region is a centre followed by a size. The offset moves the centre, 10 + 5 and 20 - 5,
    // and leaves the size alone.
    EXPECT_EQ(panel->finalClipRegion(), Vector4(15.0f, 15.0f, 300.0f, 400.0f));
    EXPECT_EQ(panel->GetViewSize(), Vector2(300.0f, 400.0f));
}

// Going from 10 to 15 in one second gives 12.5 after 0.5 s and 13 after 0.6 s. The rounding
// affects only the width that is set, not the tween's own progress.
TEST_F(UIToolkitTest, ASizeTweenRoundsEachStepAndANewOneReplacesTheRunningOne) {
    auto* widget = GameObject::Create("w")->AddComponent<UIWidget>();
    widget->SetWidth(10);
    int completions = 0;
    WidgetSizeTween::Width(*widget, 1.0f, 15)->OnComplete([&] { ++completions; });
    driver.RunFrame(0.5f);  // 12.5, halves to even
    EXPECT_EQ(widget->width(), 12);
    driver.RunFrame(0.1f);  // 13.0
    EXPECT_EQ(widget->width(), 13);

    auto replacement = WidgetSizeTween::Width(*widget, 1.0f, 3);
    driver.RunFrame(1.0f);
    EXPECT_EQ(widget->width(), 3);
    // The frame above was long enough for the first tween to finish as well. The count of 0 shows
    // that it was dropped without reporting completion.
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(replacement->IsComplete());
    EXPECT_EQ(widget->height(), 100);
}
