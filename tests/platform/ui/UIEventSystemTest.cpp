// The UI camera's event system: what a sequence of pointer, touch and key
// events delivers to the widgets it hits.
#include <gtest/gtest.h>

#include "UIInputFixture.h"

using namespace citadel::engine;
using namespace citadel::uikit;
using citadel::testing::EventRecorder;
using citadel::testing::Journal;

namespace {

using Lines = std::vector<std::string>;

// Checks which widget a pointer position hits and which notifications an input script delivers, in
// what order. Most of the tests build widgets, run a script through Play() and compare the whole
// Journal() with the expected lines, so an extra, lost or misplaced notification fails. The tests
// of clipping, draw order and layers ask HitTest() directly instead, without running frames, and
// call PrepareHitTest() after changing the scene. A test that needs more than the default journal
// opens up a recorder's quiet set or hooks its onEvent.
class UIEventSystemTest : public citadel::testing::UIInputTest {
protected:
    // A at pixels 590..690 x 310..410, B at 890..990 x 310..410.
    void TwoWidgets() {
        // The colliders leave pixels 690 to 890 free between them, so a drag from A to B can cross
        // in one move, and a point just right of 690 belongs to neither.
        a = Widget("A", 0, 0);
        b = Widget("B", 300, 0);
    }
    GameObject* a = nullptr;
    GameObject* b = nullptr;
};

struct DeliveryCase {
    const char* what;
    const char* script;
    // The complete journal of the case in order, not a selection from it.
    Lines expected;
};

TEST_F(UIEventSystemTest, EventSequencesDeliverTheirNotifications) {
    // A move of 8 pixels still clicks, one of 20 starts a drag, and a drag's first delta counts
    // from the press. The release at 692 is only 7 pixels from the press, so there the click is
    // lost by leaving A, which ends at 690, not by dragging. Frames 1 and 3 lie about 0.07 s apart
    // and make a double click; frames 1 and 20 lie about 0.63 s apart and don't. When a drag
    // changes target, DragOut and DragOver come before that move's Drag.
    const DeliveryCase cases[] = {
        {"a press and a release make a click", "frame 1 down 640 360\nframe 2 up 640 360",
         {"A.Press(true)", "A.Press(false)", "A.Click"}},
        {"down and up in one frame still click", "frame 1 click 640 360",
         {"A.Press(true)", "A.Press(false)", "A.Click"}},
        {"a release off the object is no click", "frame 1 down 685 360\nframe 2 up 692 360",
         {"A.Press(true)", "A.Press(false)"}},
        {"a move within the drag threshold still clicks",
         "frame 1 down 640 360\nframe 2 move 648 360\nframe 3 up 648 360",
         {"A.Press(true)", "A.Press(false)", "A.Click"}},
        {"two quick clicks make a double click", "frame 1 click 640 360\nframe 3 click 640 360",
         {"A.Press(true)", "A.Press(false)", "A.Click", "A.Press(true)", "A.Press(false)", "A.Click",
          "A.DoubleClick"}},
        {"two slow clicks are two clicks", "frame 1 click 640 360\nframe 20 click 640 360",
         {"A.Press(true)", "A.Press(false)", "A.Click", "A.Press(true)", "A.Press(false)", "A.Click"}},
        {"a drag from A onto B",
         "frame 1 down 640 360\nframe 2 move 660 360\nframe 3 move 940 360\nframe 4 up 940 360",
         {"A.Press(true)", "A.DragStart", "A.Drag(20,0)", "A.DragOut(A)", "B.DragOver(A)", "A.Drag(280,0)",
          "A.Press(false)", "B.Drop(A)", "A.DragEnd"}},
        {"a drag that ends where it started drops nothing",
         "frame 1 down 640 360\nframe 2 move 640 390\nframe 3 up 640 390",
         {"A.Press(true)", "A.DragStart", "A.Drag(0,30)", "A.Press(false)", "A.DragEnd"}},
        {"a cancelled touch ends its drag without a drop",
         "frame 1 touch 0 began 640 360\nframe 2 touch 0 moved 940 360\nframe 3 touch 0 cancelled 940 360",
         {"A.Press(true)", "A.DragStart", "A.DragOut(A)", "B.DragOver(A)", "A.Drag(300,0)", "A.Press(false)",
          "A.DragEnd"}},
        {"the wheel scrolls what is under the mouse", "frame 1 move 940 360\nframe 2 scroll 3", {"B.Scroll(3)"}},
        {"keys, text and submit go to the selected object",
         "frame 1 click 940 360\nframe 2 text hi\nframe 2 key Return",
         {"B.Press(true)", "B.Press(false)", "B.Click", "B.Text(hi)", "B.Key(13)", "B.Submit"}},
        {"a press on nothing clears the selection", "frame 1 click 940 360\nframe 2 click 10 10\nframe 3 key A",
         {"B.Press(true)", "B.Press(false)", "B.Click"}},
    };
    for (const DeliveryCase& c : cases) {
        SCOPED_TRACE(c.what);
        TwoWidgets();
        // Drops what the previous case and its closing click may have left, so the comparison
        // covers this script alone.
        Journal().clear();
        Play(c.script);
        EXPECT_EQ(Journal(), c.expected);
        // Both widgets go before the next case makes new ones at the same place; otherwise the old
        // pair would lie under the pointer as well.
        Object::DestroyNow(a);
        Object::DestroyNow(b);
        Play("frame 1 click 10 10");  // the next case starts with nothing selected
    }
}

TEST_F(UIEventSystemTest, TheMouseHoversSelectsAndShowsTheTooltipAfterTheDelay) {
    TwoWidgets();
    // The recorders leave out Hover, Select and Tooltip by default, and these are the kinds this
    // test is about.
    for (GameObject* go : {a, b}) go->GetComponent<EventRecorder>()->quiet.clear();
    events->tooltipDelay = 0.5f;
    // A delay of 0.5 s is 15 frames of 1/30 s. The pointer rests on A for 19 frames, so A's
    // tooltip shows, but on B the click follows a frame after it arrives, too soon for one.
    // Leaving A hides its tooltip before the hover ends.
    Play("frame 1 move 640 360\nframe 20 move 940 360\nframe 21 click 940 360");
    EXPECT_EQ(Journal(), (Lines{"A.Hover(true)", "A.Tooltip(true)", "A.Tooltip(false)", "A.Hover(false)",
                                "B.Hover(true)", "B.Press(true)", "B.Select(true)", "B.Press(false)", "B.Click"}));
}

TEST_F(UIEventSystemTest, ADisabledColliderIsNotHitButItsDragGoesOn) {
    TwoWidgets();
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    Play("frame 1 click 940 360");
    EXPECT_TRUE(Journal().empty());

    // A switches its own collider off as its drag starts, so from then on the pointer is over
    // nothing while the drag is under way.
    a->GetComponent<EventRecorder>()->onEvent = [](EventRecorder& r, const std::string& e) {
        if (e == "A.DragStart") r.gameObject()->GetComponent<BoxCollider>()->SetEnabled(false);
    };
    // The second move finds nothing under the pointer, so A gets DragOut, yet the drag stays with
    // the object it began on: A still gets Drag(10,0), the release and DragEnd.
    Play("frame 1 down 640 360\nframe 2 move 660 360\nframe 3 move 670 360\nframe 4 up 670 360");
    EXPECT_EQ(Journal(), (Lines{"A.Press(true)", "A.DragStart", "A.Drag(20,0)", "A.DragOut(A)", "A.Drag(10,0)",
                                "A.Press(false)", "A.DragEnd"}));
}

TEST_F(UIEventSystemTest, AClickOutsideAClippingPanelsRegionMisses) {
    panel->SetClipping(UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, 200.0f, 200.0f});  // pixels 540..740
    Widget("Inside", 0, 0);
    Widget("Straddling", 120, 0);  // 710..810: its left part is in the region
    struct Case {
        float x;
        const char* hit;
    };
    // Straddling covers 710 to 810 and the region ends at 740, so the same widget is hit at 730
    // and missed at 790.
    for (const Case c : {Case{640, "Inside"}, Case{730, "Straddling"}, Case{790, "none"}}) {
        GameObject* hit = events->HitTest({c.x, 360});
        // A miss is null, so it is turned into the name "none" to be compared like a hit.
        EXPECT_EQ(hit ? hit->name() : "none", c.hit) << c.x;
    }
    panel->SetClipOffset({200.0f, 0.0f});  // the region moves to 740..940
    // No frame runs between the change and the question, so the hit test is prepared again by
    // hand.
    events->PrepareHitTest();
    // The new region, 740 to 940, now lets 790 through to Straddling and cuts off 640, though
    // Inside still lies there.
    EXPECT_EQ(events->HitTest({790, 360})->name(), "Straddling");
    EXPECT_EQ(events->HitTest({640, 360}), nullptr);
}

TEST_F(UIEventSystemTest, TheTopMostWidgetInDrawOrderWins) {
    auto* upper = Child("UpperPanel", root)->AddComponent<UIPanel>();
    GameObject* low = Widget("Low", 0, 0);
    // High goes under the second panel but at the same place and size as Low, so order alone
    // decides between them.
    GameObject* high = Widget("High", 0, 0, 100, 100, upper->gameObject());
    struct Case {
        int lowPanelDepth, highPanelDepth, lowDepth, highDepth;
        float lowZ;  // nearer the camera when negative
        const char* winner;
    };
    // Each criterion counts only when the ones before it tie. In the first case Low's widget depth
    // of 5 loses to High's 0 because High's panel is at 1 and Low's at 0. The cases set all five
    // values, so none depends on the one before.
    const Case cases[] = {
        {0, 1, 5, 0, 0, "High"},   // the panel's depth first
        {1, 0, 0, 5, 0, "Low"},
        {0, 0, 1, 2, 0, "High"},   // then the widget's
        {0, 0, 3, 2, 0, "Low"},
        {0, 0, 0, 0, -1, "Low"},   // then the nearer one
    };
    for (const Case& c : cases) {
        panel->SetDepth(c.lowPanelDepth);
        upper->SetDepth(c.highPanelDepth);
        low->GetComponent<UIWidget>()->SetDepth(c.lowDepth);
        high->GetComponent<UIWidget>()->SetDepth(c.highDepth);
        low->transform()->SetLocalPosition({0.0f, 0.0f, c.lowZ});
        events->PrepareHitTest();
        EXPECT_EQ(events->HitTest({640, 360})->name(), c.winner) << c.lowPanelDepth << c.highPanelDepth
                                                                  << c.lowDepth << c.highDepth << c.lowZ;
    }
}

TEST_F(UIEventSystemTest, AHitFollowsTheWidgetsScaleAndOnlyLayersTheCameraDraws) {
    GameObject* w = Widget("W", 0, 0);
    w->transform()->SetLocalScale({2.0f, 1.0f, 1.0f});  // 200 wide: pixels 540..740
    // Pixel 545 is outside the unscaled widget, 590 to 690, so a hit here proves that the scale is
    // applied.
    EXPECT_EQ(events->HitTest({545, 360}), w);
    // The mask has every bit set but bit 5, so the widget drops out of the camera's view once it
    // moves to layer 5.
    camera->SetCullMask(~(1 << 5));
    w->SetLayer(5);
    events->PrepareHitTest();
    EXPECT_EQ(events->HitTest({640, 360}), nullptr);
}

TEST_F(UIEventSystemTest, AHandlerThatDestroysItsObjectMidDeliveryIsSafe) {
    GameObject* w = Widget("W", 0, 0);
    w->AddComponent<EventRecorder>();  // a second handler that must not hear of it
    // The hook goes on one of the two recorders, and the object is destroyed while the press is
    // still being handed out. If the other recorder heard the press too, the journal would hold
    // the same line twice.
    w->GetComponent<EventRecorder>()->onEvent = [](EventRecorder& r, const std::string& e) {
        if (e == "W.Press(true)") Object::DestroyNow(r.gameObject());
    };
    // The move, the release and the key would go to the pressed or selected object, which no
    // longer exists, so they must add nothing.
    Play("frame 1 down 640 360\nframe 2 move 700 360\nframe 3 up 700 360\nframe 4 key Return");
    EXPECT_EQ(Journal(), Lines{"W.Press(true)"});
}

TEST_F(UIEventSystemTest, TwoFingersPressDragAndClickIndependently) {
    TwoWidgets();
    std::vector<std::string> touches;
    for (GameObject* go : {a, b})
        go->GetComponent<EventRecorder>()->onEvent = [&touches](EventRecorder&, const std::string& e) {
            // currentTouch() names the touch whose event is being delivered. Each line gets its id
            // and pressed object added, so "B.Click@1:B" would be a click by finger 1 pressed on
            // B.
            const UITouch* t = UIInputHandler::currentTouch();
            touches.push_back(e + "@" + std::to_string(t->id) + ":" + (t->pressed ? t->pressed->name() : "none"));
        };
    // Both fingers go down in frame 1, but finger 1 alone moves, by 20 pixels. It therefore ends
    // in a DragEnd, while finger 0 still makes a click.
    Play("frame 1 touch 0 began 640 360\nframe 1 touch 1 began 940 360\n"
         "frame 2 touch 1 moved 960 360\nframe 3 touch 0 ended 640 360\nframe 3 touch 1 ended 960 360");
    EXPECT_EQ(touches, (Lines{"A.Press(true)@0:A", "B.Press(true)@1:B", "B.DragStart@1:B", "B.Drag(20,0)@1:B",
                              "A.Press(false)@0:A", "A.Click@0:A", "B.Press(false)@1:B", "B.DragEnd@1:B"}));
    // Outside a delivery there is no current touch, so handlers must read it while they are being
    // called.
    EXPECT_EQ(UIInputHandler::currentTouch(), nullptr);
    EXPECT_EQ(events->touch(0), nullptr) << "an ended touch is forgotten";
}

TEST_F(UIEventSystemTest, SwitchingTheHandlerOffReleasesWhatWasPressed) {
    TwoWidgets();
    Play("frame 1 down 640 360");
    // Switching off sends the release to A at once, without a click, so A isn't left pressed. The
    // real release afterwards finds nothing to deliver.
    events->SetEnabled(false);
    Play("frame 1 up 640 360");
    EXPECT_EQ(Journal(), (Lines{"A.Press(true)", "A.Press(false)"}));
}

}  // namespace
