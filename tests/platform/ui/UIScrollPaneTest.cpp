// The scroll pane, the spring panel, centring on a child and drag-and-drop
// items, driven through the event system by injected input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIInputFixture.h"
#include "platform/engine/Template.h"
#include "platform/ui/UICentreOnChild.h"
#include "platform/ui/UIDragItem.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UISpringPanel.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Plays scripted pointer input at lists, springs and draggable items, then runs further frames and
// checks where things come to rest. Scrolling moves the pane's own object and shifts the panel's
// clip offset by the opposite amount, so the position of that object is what the tests read.
// Script coordinates are screen pixels with y upward and 640, 360 at the centre, and one pixel
// moves content by one unit. A script without an "up" leaves the pointer pressed for the next one,
// whose frames count from 1 again.
class UIScrollPaneTest : public citadel::testing::UIInputTest {
protected:
    // A clipped list 300 x 300 around the screen's centre with `count`
    // items of 280 x 100 stacked downward from its top (vertical), or side
    // by side from its left edge 100 apart (horizontal); every item passes
    // its drags to the pane.
    UIScrollPane* List(UIScrollPane::Movement movement, int count) {
        GameObject* list = Child("List", root);
        auto* clip = list->AddComponent<UIPanel>();
        clip->SetClipping(UIPanel::Clipping::SoftClip);
        clip->SetBaseClipRegion({0, 0, 300, 300});
        // Without a soft border the whole 300 units count as window, so ten items of 100 can
        // scroll by exactly 1000 - 300 = 700.
        clip->SetClipSoftness({0, 0});
        auto* pane = list->AddComponent<UIScrollPane>();
        pane->movement = movement;
        for (int i = 0; i < count; ++i) {
            const bool vertical = movement == UIScrollPane::Movement::Vertical;
            // Horizontal items sit at -100, 0, 100 and so on, which puts Item1 in the middle of
            // the window. Vertical ones start at 100, so the first spans 50 to 150 and its top
            // touches the window's top.
            const float x = vertical ? 0.0f : -100.0f + 100.0f * static_cast<float>(i);
            const float y = vertical ? 100.0f - 100.0f * static_cast<float>(i) : 0.0f;
            GameObject* item = Widget("Item" + std::to_string(i), x, y, vertical ? 280 : 90, vertical ? 100 : 90, list);
            // The items cover the window and take the presses themselves, so a drag reaches the
            // pane only if they pass it on.
            item->AddComponent<UIDragScrollForwarder>()->SetScrollView(list);
        }
        return pane;
    }

    // 0 shows the start of a vertical list and larger values show what lies further down.
    float PanelY(const UIScrollPane* pane) const { return pane->transform()->localPosition().y; }
};

TEST_F(UIScrollPaneTest, ADragMovesTheContentWithTheClipOffsetOppositeAndTellsItsThreeMoments) {
    UIScrollPane* pane = List(UIScrollPane::Movement::Vertical, 10);  // 1000 high in a 300 window
    pane->contentPivot = UIPivot::Top;
    std::vector<std::string> heard;
    pane->onDragStarted = [&] { heard.push_back("started"); };
    pane->onDragFinished = [&] { heard.push_back("finished"); };
    pane->onStoppedMoving = [&] { heard.push_back("stopped"); };
    // The pointer climbs 100 pixels over three moves, yet the start is reported only once. No "up"
    // follows, so the drag is still going on when it is checked.
    Play("frame 1 down 640 400\nframe 2 move 640 430\nframe 3 move 640 460\nframe 4 move 640 500");
    EXPECT_TRUE(pane->isDragging());
    EXPECT_EQ(heard, std::vector<std::string>{"started"});
    const float dragged = PanelY(pane);
    EXPECT_NEAR(dragged, 100.0f, 0.01f) << "the content follows the pointer";
    // The clip region lives in the panel's space and would travel with it. An offset of -100
    // cancels the panel's +100.
    EXPECT_NEAR(pane->panel()->clipOffset().y, -dragged, 0.01f) << "the window stays where it was";

    Play("frame 1 up 640 500");
    EXPECT_FALSE(pane->isDragging());
    EXPECT_EQ(heard, (std::vector<std::string>{"started", "finished"}));
    const float released = PanelY(pane);
    for (int i = 0; i < 5; ++i) driver.RunFrame(kFrame);
    EXPECT_GT(PanelY(pane), released) << "momentum carries the content on";
    // Momentum has to run out completely in these frames: the stop is reported once, after the
    // release, and the velocity ends at zero rather than merely small.
    for (int i = 0; i < 120; ++i) driver.RunFrame(kFrame);
    EXPECT_EQ(heard, (std::vector<std::string>{"started", "finished", "stopped"}));
    EXPECT_FLOAT_EQ(pane->velocity().magnitude(), 0.0f);
}

// The list is pulled 100 down although it already shows its start. At half pace that moves it by
// about 50, and after the release the spring has 90 frames to bring it back to 0.
TEST_F(UIScrollPaneTest, ContentPulledPastItsStartSpringsBackIntoTheWindow) {
    UIScrollPane* pane = List(UIScrollPane::Movement::Vertical, 10);
    pane->contentPivot = UIPivot::Top;
    pane->ResetPosition();
    EXPECT_NEAR(PanelY(pane), 0.0f, 0.01f) << "the first item's top edge is the window's top edge already";
    Play("frame 1 down 640 300\nframe 2 move 640 260\nframe 3 move 640 200");
    EXPECT_LT(PanelY(pane), 0.0f);
    EXPECT_GT(PanelY(pane), -100.0f) << "beyond the edge the content follows at half the pointer's pace";
    Play("frame 1 up 640 200");
    for (int i = 0; i < 90; ++i) driver.RunFrame(kFrame);
    EXPECT_NEAR(PanelY(pane), 0.0f, 0.01f);
    // This offset is the correction still needed to bring the content back within bounds, so it
    // has to be zero at rest.
    EXPECT_NEAR(pane->ConstrainOffset().magnitude(), 0.0f, 0.01f);
}

// An amount is a fraction of the 700 units of travel, so 0.5 lands on 350.
TEST_F(UIScrollPaneTest, DragAmountsPlaceTheContentAlongItsRange) {
    UIScrollPane* pane = List(UIScrollPane::Movement::Vertical, 10);
    struct Case {
        float amount;
        float panelY;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 700.0f}, Case{0.5f, 350.0f}}) {
        pane->SetDragAmount(0.0f, c.amount);
        EXPECT_NEAR(PanelY(pane), c.panelY, 0.01f) << c.amount;
        EXPECT_FALSE(pane->RestrictWithinBounds(true)) << "inside the range there is nothing to restrict";
    }
    // From the 350 of the last case this goes to 1250, which is 550 past the end. The restriction
    // reports that it had to act and puts the content on the limit at once, with no frame run in
    // between.
    pane->MoveRelative({0, 900, 0});
    EXPECT_TRUE(pane->RestrictWithinBounds(true));
    EXPECT_NEAR(PanelY(pane), 700.0f, 0.01f);
}

TEST_F(UIScrollPaneTest, TheWheelScrollsTowardsTheStartOrTheEndAndStopsAtTheEdges) {
    UIScrollPane* pane = List(UIScrollPane::Movement::Vertical, 10);
    pane->dragEffect = UIScrollPane::DragEffect::Momentum;  // jumps back, no spring
    pane->SetDragAmount(0, 0.5f);
    struct Case {
        float notches;
        float panelY;
    };
    // The cases build on each other, at 50 units a notch: 350 to 400, then to 300. Ten notches up
    // would give -200 and stop at 0, and thirty down would give 1500 and stop at 700.
    for (const Case c : {Case{-1, 400}, Case{2, 300}, Case{10, 0}, Case{-30, 700}}) {
        // The pointer is moved over the list first, because the wheel acts on what lies under it.
        Play("frame 1 move 640 360\nframe 2 scroll " + std::to_string(c.notches));
        EXPECT_NEAR(PanelY(pane), c.panelY, 0.01f) << c.notches;
    }
}

// The spring switches itself off on arrival, which ends the loop before its limit of 60 frames. It
// has to land on the target itself, not just close to it, and the extra frame at the end shows
// that the callback does not fire again.
TEST_F(UIScrollPaneTest, ASpringPanelEasesInAndFinishesOnce) {
    GameObject* go = Child("P", root);
    auto* clip = go->AddComponent<UIPanel>();
    int finished = 0;
    UISpringPanel* spring = UISpringPanel::Begin(*go, {0, 120, 0}, 8.0f);
    // Set after Begin but before a frame runs, so the finish cannot be missed.
    spring->onFinished = [&] { ++finished; };
    std::vector<float> steps;
    float last = 0.0f;
    for (int i = 0; i < 60 && spring->enabled(); ++i) {
        driver.RunFrame(kFrame);
        steps.push_back(go->transform()->localPosition().y - last);
        last = go->transform()->localPosition().y;
        EXPECT_NEAR(clip->clipOffset().y, -last, 0.001f);
    }
    ASSERT_GE(steps.size(), 3u);
    EXPECT_GT(steps[0], steps[1]) << "fast at first, slower near the target";
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 120.0f);
    EXPECT_EQ(finished, 1);
    driver.RunFrame(kFrame);
    EXPECT_EQ(finished, 1);
}

TEST_F(UIScrollPaneTest, CentringOnChildSpringsTheNearestChildToTheMiddleAfterADrag) {
    UIScrollPane* pane = List(UIScrollPane::Movement::Horizontal, 6);
    auto* centre = pane->gameObject()->AddComponent<UICentreOnChild>();
    int finished = 0;
    centre->onFinished = [&] { ++finished; };
    driver.RunFrame(kFrame);
    ASSERT_NE(centre->centeredObject(), nullptr);
    EXPECT_EQ(centre->centeredObject()->name(), "Item1") << "Item1 sits in the middle from the start";
    // Drag left by 140: Item2 (at 100) ends nearest to the middle.
    Play("frame 1 down 740 360\nframe 2 move 700 360\nframe 3 move 650 360\nframe 4 move 600 360\nframe 5 up 600 360");
    for (int i = 0; i < 90; ++i) driver.RunFrame(kFrame);
    ASSERT_NE(centre->centeredObject(), nullptr);
    EXPECT_EQ(centre->centeredObject()->name(), "Item2");
    // Item2 was laid out at 100, so the pane rests at -100 to bring it to the middle.
    EXPECT_NEAR(pane->transform()->localPosition().x, -100.0f, 0.01f);
    // One finish belongs to the centring at the start, the other to the one after the drag.
    EXPECT_EQ(finished, 2);
}

// The card at -200 is pressed at pixel 640 - 200 = 440, and the slot at 300 is reached at 940.
// With cloning on, the slot receives a copy and the card keeps its place and parent.
TEST_F(UIScrollPaneTest, ADraggedCopyLandsInAContainerAndAMissedDropGoesHome) {
    GameObject* slot = Widget("Slot", 300, 0, 120, 120);
    slot->AddComponent<UIDropContainer>();
    GameObject* card = Widget("Card", -200, 0, 80, 80);
    auto* item = card->AddComponent<UIDragItem>();
    item->cloneOnDrag = true;
    Play("frame 1 down 440 360\nframe 2 move 480 360\nframe 3 move 700 360\nframe 4 move 940 360\nframe 5 up 940 360");
    ASSERT_EQ(slot->transform()->childCount(), 1);
    GameObject* copy = slot->transform()->GetChild(0)->gameObject();
    EXPECT_TRUE(copy->GetComponent<UIDragItem>()->isClone());
    EXPECT_NEAR(panel->transform()->InverseTransformPoint(copy->transform()->position()).x, 300.0f, 0.5f);
    EXPECT_EQ(card->transform()->parent(), panel->transform()) << "the original stays";
    // With its collider left off, the dropped copy could not be picked up again.
    EXPECT_TRUE(copy->GetComponent<BoxCollider>()->enabled());

    item->cloneOnDrag = false;
    // This time the card itself is dragged. Pixel 440, 560 is -200, 200 in the panel, well away
    // from the slot around 300, 0, so there is no container to take it.
    Play("frame 1 down 440 360\nframe 2 move 480 360\nframe 3 move 440 560\nframe 4 up 440 560");
    EXPECT_EQ(card->transform()->parent(), panel->transform());
    EXPECT_NEAR(card->transform()->localPosition().x, -200.0f, 0.01f) << "dropped on nothing, it goes back";
    EXPECT_NEAR(card->transform()->localPosition().y, 0.0f, 0.01f);
}

}  // namespace
