// The utilities over the UI toolkit: the screen in UI units and a panel's
// clip area.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScriptError.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "support/LogCapture.h"
#include "util/Util.h"

using namespace citadel::engine;
using citadel::uikit::UIPanel;
using citadel::uikit::UIRoot;

namespace {

// Resets the engine before and after a test, since the roots, panels and screen size it sets up
// are global.
class UtilUiTest : public ::testing::Test {
protected:
    UtilUiTest() { ResetEngine(); }
    ~UtilUiTest() override { ResetEngine(); }

    citadel::testing::LogCapture log;
};

}  // namespace

TEST_F(UtilUiTest, TheScreenSizeIsScaledByTheRootInSinglePrecisionAndRoundedUp) {
    struct Case {
        int width, height;
        int activeHeight;  // 0: no root
        Vector2 expected;
    };
    // With a root, both sides are multiplied by its height over the screen height: 1280 * 768 /
    // 720 is 1365.33 and becomes 1366.
    const Case cases[] = {
        {1280, 720, 0, {1280.0f, 720.0f}},
        {1280, 720, 720, {1280.0f, 720.0f}},
        {1334, 750, 1080, {1921.0f, 1080.0f}},  // 1920.96 up
        // 768 / 720 in single precision is a hair above 16/15: the height
        // comes out a hair above 768 and is rounded up to 769.
        {1280, 720, 768, {1366.0f, 769.0f}},
    };
    for (const Case& c : cases) {
        // The root of the previous case would still be the first enabled one and would go on
        // scaling. The reset comes before SetResolution so that it cannot undo it.
        ResetEngine();
        Screen::SetResolution(c.width, c.height);
        if (c.activeHeight > 0) GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>()->SetManualHeight(c.activeHeight);
        const Vector2 size = Util::UIScreenSize();
        EXPECT_EQ(size.x, c.expected.x) << c.width << "x" << c.height << " at " << c.activeHeight;
        EXPECT_EQ(size.y, c.expected.y) << c.width << "x" << c.height << " at " << c.activeHeight;
    }
}

TEST_F(UtilUiTest, TheFirstEnabledRootIsTheOneThatScales) {
    auto* disabled = GameObject::Create("old")->AddComponent<UIRoot>();
    disabled->SetManualHeight(360);
    // This root was made first and would give 640 x 360; being disabled it is passed over. The
    // second doubles 1280 x 720.
    disabled->SetEnabled(false);
    GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>()->SetManualHeight(1440);
    EXPECT_EQ(Util::UIScreenSize(), Vector2(2560.0f, 1440.0f));
}

TEST_F(UtilUiTest, TheClipAreaIsMeasuredFromTheRootAndScaledByThePanel) {
    auto* root = GameObject::Create("UIRootPrefab")->AddComponent<UIRoot>();
    root->transform()->SetPosition({10.0f, 20.0f, 0.0f});
    root->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    auto* panel = GameObject::Create("panel")->AddComponent<UIPanel>();
    // False keeps the local values as they are, so the panel takes on the root's scale of 0.5.
    panel->transform()->SetParent(root->transform(), false);
    panel->transform()->SetLocalPosition({5.0f, -5.0f, 0.0f});
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, 300.0f, 200.0f});
    panel->SetClipOffset({10.0f, 0.0f});

    // Offset from the root (2.5, -2.5); region centre (10, 0), size 300 x 200,
    // at world scale 0.5.
    EXPECT_EQ(Util::GetClipArea(panel), Vector4(-67.5f, -52.5f, 82.5f, 47.5f));
}

TEST_F(UtilUiTest, APanelWithoutARootIsMeasuredFromTheOriginOverTheWholeScreen) {
    auto* panel = GameObject::Create("panel")->AddComponent<UIPanel>();
    panel->transform()->SetPosition({3.0f, 4.0f, 0.0f});
    // No clip region is set, so the area is the full 1280 x 720 screen around the panel: 3 - 640 =
    // -637 to 3 + 640 = 643, and 4 - 360 = -356 to 4 + 360 = 364.
    EXPECT_EQ(Util::GetClipArea(panel), Vector4(-637.0f, -356.0f, 643.0f, 364.0f));
}

TEST_F(UtilUiTest, TheClipAreaOfNoPanelIsAScriptError) {
    // There is no area to give back for a null panel, so the call throws instead of returning
    // zeros.
    EXPECT_THROW(Util::GetClipArea(nullptr), citadel::ScriptError);
}
