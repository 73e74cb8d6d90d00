// The two older list components: their view counts and layouts, the ring
// of views over the entries, the snap-back rule, and the drag states
// followed frame by frame under injected input.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/engine/Physics.h"
#include "platform/ui/UIInputFixture.h"
#include "platform/ui/UISpringPanel.h"
#include "ui/UIScrollViewEx.h"

namespace {

using citadel::engine::GameObject;
using citadel::uikit::UIPanel;
using citadel::uikit::UIScrollPane;

// Runs both older list classes under injected input: List builds either one, and Recorder notes
// the data delegate's calls in heard. The tests let three frames pass after SetData before they
// look at views, indices or ready(). Entry j belongs on view j % views, and itemList, posList and
// dataIndexMap are checked against that rule.
class ScrollViewExTest : public citadel::testing::UIInputTest {
protected:
    // A list of items 100 x 50 with gaps 10 x 10 behind a 330 x 240 clip
    // at the screen's centre; set up while inactive, as a scene loads it.
    template <class T>
    T* List(citadel::engine::Vector2 grid, UIScrollPane::Movement movement = UIScrollPane::Movement::Vertical) {
        GameObject* go = Child("List", root);
        go->SetActive(false);
        auto* clip = go->AddComponent<UIPanel>();
        clip->SetClipping(UIPanel::Clipping::SoftClip);
        clip->SetBaseClipRegion({0, 0, 330, 240});
        clip->SetClipSoftness({0, 0});
        go->AddComponent<UIScrollPane>()->movement = movement;
        // The collider matches the clip, so a press inside the visible region can start a drag.
        go->AddComponent<citadel::engine::BoxCollider>()->size = {330, 240, 0};
        auto* list = go->AddComponent<T>();
        list->_gridSize = grid;
        list->_itemSize = {100, 50};
        list->_spaceSize = {10, 10};
        go->SetActive(true);
        item = Child("Item", root);
        item->AddComponent<citadel::uikit::UIWidget>()->SetHeight(50);
        item->SetActive(false);
        return list;
    }

    template <class T>
    typename T::ScrollViewDataChangeUpdate Recorder() {
        // The delegate passes data before view; the pair is stored the other way round.
        return typename T::ScrollViewDataChangeUpdate([this](GameObject*, int data, int view) { heard.emplace_back(view, data); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver.RunFrame(kFrame);
    }

    GameObject* item = nullptr;
    std::vector<std::pair<int, int>> heard;  // (view, data index)
};

TEST_F(ScrollViewExTest, TheTopLeftListCountsItsViewsAndRingsEntriesOntoThem) {
    auto* list = List<UIScrollViewExEx>({3, 4});
    list->SetData(item, 30, 20, Recorder<UIScrollViewExEx>());
    Frames(3);
    ASSERT_TRUE(list->ready());
    ASSERT_EQ(list->itemList().size(), 18u) << "3 x (4 + 2) views";
    EXPECT_EQ(list->_iCurrentItemIdx, 18) << "entry 20 is in line 6";
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(2, 20)), heard.end()) << "view 2 shows entry 20";
    const auto at = list->itemList()[2]->localPosition();
    EXPECT_FLOAT_EQ(at.x, 50 + 110 * 2) << "column 2";
    EXPECT_FLOAT_EQ(at.y, -60 * 6 - 25) << "row 6";

    heard.clear();
    list->SetData(item, 10, 9, Recorder<UIScrollViewExEx>());
    Frames(3);
    EXPECT_EQ(list->_iCurrentItemIdx, 0) << "a list shorter than its window opens at the top";
    EXPECT_EQ(heard.size(), 10u);
}

TEST_F(ScrollViewExTest, TheSnapBackIsInstalledOnlyForListsShorterThanTheirViews) {
    struct Case {
        int entries, views;
        bool snapBack;
    };
    // Equal counts are the border: 8 entries on 8 views get no snap-back, 5 on 8 do.
    for (const Case c : {Case{5, 8, true}, Case{8, 8, false}}) {
        auto* list = List<UIScrollViewEx>({1, 1});
        list->SetData(item, c.entries, c.views, Recorder<UIScrollViewEx>());
        Frames(3);
        EXPECT_EQ(list->snapBackInstalled(), c.snapBack) << c.entries << "/" << c.views;
        EXPECT_EQ(static_cast<int>(list->itemList().size()), std::min(c.entries, c.views));
        citadel::engine::Object::DestroyNow(list->gameObject());
    }
}

TEST_F(ScrollViewExTest, ShrinkingTheListNotifiesOnlyEntriesThatExistAfterMappingThem) {
    auto* list = List<UIScrollViewEx>({1, 1});
    list->SetData(item, 10, 8, Recorder<UIScrollViewEx>());
    Frames(3);
    heard.clear();
    // Eight views were made but three entries remain, so three calls are due and none for views 3
    // to 7. The map still needs a slot per view because it is indexed by view number.
    list->UpdateItem(3);
    EXPECT_EQ(list->_iMaxNums, 3);
    EXPECT_EQ(list->_iCurrentItemIdx, 0);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    ASSERT_EQ(list->dataIndexMap.size(), list->itemList().size()) << "the map is as long as the views";

    // Scrolled down, then reset to a short list: every notification names a
    // mapped entry of the new list.
    list->ResetNumAndPosition(40, 0);
    // Scrolling first leaves entries from further down in the map. After the reset to 5, a call
    // made with one of those old indices would fail the checks below.
    citadel::uikit::MovePanelBy(*list->gameObject(), {0, 600, 0});
    Frames(1);
    ASSERT_GT(list->_iCurrentItemIdx, 0);
    heard.clear();
    list->ResetNumAndPosition(5, 0);
    ASSERT_FALSE(heard.empty());
    for (const auto& [view, data] : heard) {
        EXPECT_LT(data, 5);
        EXPECT_EQ(list->dataIndexMap[static_cast<std::size_t>(view)], data) << "view " << view;
    }
}

TEST_F(ScrollViewExTest, ScrollingTheCentredListKeepsEachViewOnItsRingEntry) {
    auto* list = List<UIScrollViewEx>({1, 1});
    list->SetData(item, 50, 8, Recorder<UIScrollViewEx>());
    Frames(3);
    ASSERT_TRUE(list->ready());
    const float origin = list->transform()->localPosition().y;
    for (const float y : {150.0f, 600.0f, 2400.0f, 900.0f, 0.0f}) {
        // The offsets are measured from origin, so the step subtracts the current position. The
        // jump from 600 to 2400 is 30 lines, far more than the 8 views, and the later values test
        // the way back.
        citadel::uikit::MovePanelBy(*list->gameObject(), {0, origin + y - list->transform()->localPosition().y, 0});
        Frames(1);
        const int first = list->_iCurrentItemIdx;
        if (y == 2400.0f) {
            EXPECT_GE(first, 30) << "the window moved down the list";
        }
        if (y == 0.0f) {
            EXPECT_EQ(first, 0) << "and back to its start";
        }
        const auto views = list->itemList();
        // Stops at 50 because the window may reach past the last entry. Entry 42, for example,
        // must be on view 42 % 8 = 2.
        for (int j = first; j < first + static_cast<int>(views.size()) && j < 50; ++j) {
            const int view = j % static_cast<int>(views.size());
            EXPECT_EQ(list->dataIndexMap[static_cast<std::size_t>(view)], j) << "at " << y << ", entry " << j;
            EXPECT_FLOAT_EQ(views[static_cast<std::size_t>(view)]->localPosition().y, list->posList()[static_cast<std::size_t>(j)].y);
        }
    }
}

TEST_F(ScrollViewExTest, TheTopLeftListFollowsItsDragStatesFrameByFrame) {
    auto* list = List<UIScrollViewExEx>({3, 4});
    list->SetData(item, 60, 0, Recorder<UIScrollViewExEx>());
    Frames(3);
    std::vector<int> states;
    auto note = [&] {
        // Repeats are dropped, so states holds the order of changes; twoAndThree keeps one value
        // per frame and so shows how long states 2 and 3 last.
        if (states.empty() || states.back() != list->_checkItemPos) states.push_back(list->_checkItemPos);
    };
    std::string error;
    auto replay = citadel::uikit::UIInputReplay::Parse(
        "frame 1 down 640 300\nframe 2 move 640 330\nframe 3 move 640 380\nframe 4 move 640 430\nframe 5 up 640 430",
        "test", error);
    ASSERT_TRUE(replay) << error;
    const auto first = citadel::engine::Time::frameCount();
    std::vector<int> twoAndThree;  // frames spent in states 2 and 3
    for (int i = 0; i < 200; ++i) {
        // The replay numbers its frames from 1 while the clock is already running, so the frame
        // due is the coming one, frameCount() + 1, less the count at the start.
        replay->InjectDue(citadel::engine::Time::frameCount() + 1 - first, 0);
        driver.RunFrame(kFrame);
        note();
        if (list->_checkItemPos >= 2) twoAndThree.push_back(list->_checkItemPos);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(twoAndThree, (std::vector<int>{2, 3})) << "one frame in each";
    EXPECT_GT(list->_iCurrentItemIdx, 0) << "the drag moved the window";
}

}  // namespace
