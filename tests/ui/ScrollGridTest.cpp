// The recycling scroll grid: its layout and derived sizes, the window's
// moves while the panel scrolls, the script's delegates, and the count
// changes (inserts and removals) that keep every view on its entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollPane.h"
#include "platform/ui/UISpringPanel.h"
#include "platform/ui/UIWidget.h"
#include "ui/UIFixture.h"
#include "ui/SmallWidgets.h"
#include "ui/UIScrollGrid.h"

namespace {

using citadel::engine::GameObject;
using citadel::engine::Transform;
using citadel::engine::Vector3;
using citadel::uikit::UIPanel;
using citadel::uikit::UIScrollPane;
using Movement = UIScrollPane::Movement;

// Builds a real grid on a clipped scroll pane and compares it with a plain list of ids. The
// delegate that Fill installs writes into shows, keyed by view number, and into refreshed, in call
// order. A test calls Grid, then Fill, then moves the panel or changes the count. The delegate
// looks ids up in entries at the moment it is called, so a test must change that list before it
// tells the grid.
class ScrollGridTest : public citadel::testing::UITest {
protected:
    // A grid of `cells` per line, items 100 x 50, gaps 10 x 10, behind a
    // 330 x 300 clip without soft borders; set up while inactive, as a
    // scene would load it.
    UIScrollGrid* Grid(Movement movement = Movement::Vertical, float cells = 3) {
        GameObject* go = GameObject::Create("Grid");
        // The object stays off until panel, pane and grid hold their settings, so it goes live
        // with the final clip and layout.
        go->SetActive(false);
        auto* clip = go->AddComponent<UIPanel>();
        clip->SetClipping(UIPanel::Clipping::SoftClip);
        clip->SetBaseClipRegion({0, 0, 330, 300});
        clip->SetClipSoftness({0, 0});
        go->AddComponent<UIScrollPane>()->movement = movement;
        auto* grid = go->AddComponent<UIScrollGrid>();
        // Cells per line go into x for a sideways grid and into y for a vertical one, so Grid()
        // gives {1, 3}: three columns.
        grid->_gridSize = movement == Movement::Horizontal ? citadel::engine::Vector2{cells, 1} : citadel::engine::Vector2{1, cells};
        grid->_itemSize = {100, 50};
        grid->_spaceSize = {10, 10};
        go->SetActive(true);
        template_ = GameObject::Create("Template");
        template_->AddComponent<citadel::uikit::UIWidget>();
        template_->SetActive(false);
        return grid;
    }

    // Fills `grid` with `count` entries (the script's list holds ids 0, 1,
    // 2 ...), noting the id each view shows.
    void Fill(UIScrollGrid& grid, int count) {
        entries.clear();
        for (int i = 0; i < count; ++i) entries.push_back(i);
        // An index outside the list is noted as -1, an id that is never in entries, so it shows up
        // as a failed expectation and not as a bad read.
        grid.SetData(template_, count, 0, UIScrollGrid::ScrollViewDataChangeUpdate([this](GameObject*, int data, int view) {
                         shows[view] = data >= 0 && data < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(data)] : -1;
                         refreshed.push_back(data);
                     }));
    }

    // Moves by dy from where the panel stands now, so repeated calls add up, then runs one frame
    // for the grid to follow.
    void MovePanel(UIScrollGrid& grid, float dy) {
        citadel::uikit::MovePanelBy(*grid.gameObject(), {0, dy, 0});
        driver.RunFrame(1.0f / 30.0f);
    }

    // Every live view k shows entry F + k, sits at its cell and is named
    // after both.
    void ExpectWindowConsistent(const UIScrollGrid& grid, const std::string& when) {
        const auto views = grid.itemList();
        const int first = grid.GetCurrentIndex();
        for (std::size_t k = 0; k < views.size(); ++k) {
            // Place k and the view's number drift apart once views are recycled: one line down,
            // place 0 holds view 3. shows is keyed by the number, the cell by first + k.
            const int number = ViewNumber(grid, views[k]);
            EXPECT_EQ(shows[number], entries[static_cast<std::size_t>(first) + k]) << when << ": view " << k;
            const Vector3 at = views[k]->localPosition();
            const Vector3 cell = grid.posList()[first + static_cast<int>(k)];
            EXPECT_NEAR(at.x, cell.x, 0.001f) << when << ": view " << k;
            EXPECT_NEAR(at.y, cell.y, 0.001f) << when << ": view " << k;
        }
    }

    static int ViewNumber(const UIScrollGrid& grid, const Transform* view) {
        const auto all = grid.itemList();
        (void)all;
        // Views are made in order under ROOT; their sibling order is their number.
        return view->GetSiblingIndex();
    }

    GameObject* template_ = nullptr;
    std::vector<int> entries;  // the script's list
    std::map<int, int> shows;  // view number -> the id it shows
    std::vector<int> refreshed;
};

// Lines lie 50 + 10 = 60 apart, so the 300 high clip holds 5 complete lines of 3, which is 15
// entries. The 24 views are 8 lines, three more than fit.
TEST_F(ScrollGridTest, DerivedSizesAndCellsFollowTheLayout) {
    UIScrollGrid* grid = Grid();
    EXPECT_EQ(grid->_getViewHeight(), 300);
    EXPECT_EQ(grid->_getViewWidth(), 330);
    grid->SetMaxShowNum(0);
    EXPECT_EQ(grid->_iMaxShowNums, 24);
    grid->_UpdateMaxCompleteShowNum();
    EXPECT_EQ(grid->_iMaxCompleteShowNums, 15);
    struct Cell {
        int index;
        float x, y;
    };
    // Cells are item centres measured from ROOT. Columns step by 110 around the middle one at 0,
    // the first line is half an item down at -25, and entry 3 starts the next line at -25 - 60 =
    // -85.
    for (const Cell c : {Cell{0, -110, -25}, Cell{1, 0, -25}, Cell{2, 110, -25}, Cell{3, -110, -85}}) {
        EXPECT_FLOAT_EQ(grid->posList()[c.index].x, c.x) << c.index;
        EXPECT_FLOAT_EQ(grid->posList()[c.index].y, c.y) << c.index;
    }
    EXPECT_FLOAT_EQ(grid->itemRoot()->localPosition().y, 150.0f) << "ROOT sits at the clip's top centre";

    UIScrollGrid* sideways = Grid(Movement::Horizontal, 2);
    sideways->SetMaxShowNum(0);
    EXPECT_LT(sideways->posList()[0].y, sideways->posList()[1].y) << "entry 0 below entry 1 in the first column";
    EXPECT_FLOAT_EQ(sideways->posList()[0].x, sideways->posList()[1].x);
}

// The first index follows trunc((offset - 10) / 60) x 3: trunc(59 / 60) = 0 at 69, and 1 x 3 = 3
// at 70. The window goes from entries 0..23 to 3..26, so 24, 25 and 26 are new and the other 21
// views need no call.
TEST_F(ScrollGridTest, TheFirstIndexTurnsAtSeventyAndOnlyCrossingViewsAreRefilled) {
    UIScrollGrid* grid = Grid();
    Fill(*grid, 100);
    ASSERT_EQ(grid->itemList().size(), 24u);
    EXPECT_EQ(grid->viewsMade(), 24);
    refreshed.clear();
    MovePanel(*grid, 69);
    EXPECT_EQ(grid->GetCurrentIndex(), 0);
    EXPECT_TRUE(refreshed.empty());
    MovePanel(*grid, 1);
    EXPECT_EQ(grid->GetCurrentIndex(), 3);
    EXPECT_EQ(refreshed, (std::vector<int>{24, 25, 26})) << "the three views that left the top now show the bottom";
    EXPECT_EQ(grid->itemList()[0]->gameObject()->name(), "Item0-3");
    EXPECT_EQ(grid->itemList()[23]->gameObject()->name(), "Item23-26");
    ExpectWindowConsistent(*grid, "one line down");

    refreshed.clear();
    MovePanel(*grid, 600);  // 10 lines further: no overlap, every view refilled
    EXPECT_EQ(grid->GetCurrentIndex(), 33);
    EXPECT_EQ(refreshed.size(), 24u);
    EXPECT_EQ(grid->viewsMade(), 24) << "scrolling makes no views";
    ExpectWindowConsistent(*grid, "far down");
    // From offset 670 back to 370 the first index falls from 33 to trunc(360 / 60) x 3 = 18.
    // Windows 33..56 and 18..41 overlap, so this covers recycling from bottom to top with some
    // views left in place.
    MovePanel(*grid, -300);
    ExpectWindowConsistent(*grid, "back up");
}

TEST_F(ScrollGridTest, ASidewaysGridCountsColumnsFromTheLeft) {
    UIScrollGrid* grid = Grid(Movement::Horizontal, 2);  // 2 rows, columns 110 apart
    Fill(*grid, 100);
    struct Case {
        float dx;
        int first;
    };
    // trunc((-(dx - 20) - 10) / 110) x 2
    for (const Case c : {Case{-99, 0}, Case{-100, 2}, Case{-319, 4}, Case{-320, 6}, Case{-100, 2}}) {
        // The table holds positions measured from panelOrigin while MovePanelBy takes a step, so
        // the current position is subtracted. At -100 the formula gives (120 - 10) / 110 = 1
        // column, hence entry 2; at -99 it is 109 / 110, still column 0.
        citadel::uikit::MovePanelBy(*grid->gameObject(), {grid->panelOrigin().x + c.dx - grid->transform()->localPosition().x, 0, 0});
        driver.RunFrame(1.0f / 30.0f);
        EXPECT_EQ(grid->GetCurrentIndex(), c.first) << c.dx;
        ExpectWindowConsistent(*grid, "sideways");
    }
    EXPECT_FLOAT_EQ(grid->GetScrollOffset(), 100.0f);
}

TEST_F(ScrollGridTest, ScrollingToTheEndSpringsToTheLastFullWindow) {
    UIScrollGrid* grid = Grid();
    Fill(*grid, 20);
    const float origin = grid->panelOrigin().y;
    // Entry 1000 lies past the end, so the target is held at the last full window: 20 entries take
    // 7 lines, 7 x 60 = 420, less the 300 of the clip, leaves 120.
    grid->ScrollTo(1000, true);
    auto* spring = grid->gameObject()->GetComponent<citadel::uikit::UISpringPanel>();
    ASSERT_NE(spring, nullptr);
    EXPECT_FLOAT_EQ(spring->target.y, origin + 120.0f);
    // Four seconds of frames let the spring settle. The clip offset must end opposite to the
    // panel's move, or the visible region would slide along with the content.
    for (int i = 0; i < 120; ++i) driver.RunFrame(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(grid->transform()->localPosition().y, origin + 120.0f);
    EXPECT_FLOAT_EQ(grid->GetScrollOffset(), 120.0f);
    EXPECT_NEAR(grid->gameObject()->GetComponent<UIPanel>()->clipOffset().y, -120.0f, 0.001f);
}

TEST_F(ScrollGridTest, ResettingTheCountAndPositionOpensTheListAtTheEntry) {
    UIScrollGrid* grid = Grid();
    Fill(*grid, 50);
    for (int i = 50; i < 100; ++i) entries.push_back(i);
    grid->ResetNumAndPosition(100, 30);
    for (int i = 0; i < 3; ++i) driver.RunFrame(1.0f / 30.0f);
    EXPECT_EQ(grid->_iCurrentNums, 100);
    const int first = grid->GetCurrentIndex();
    EXPECT_LE(first, 30);
    EXPECT_GT(first + 6, 30) << "entry 30 is within the first two lines of the window";
    // Its cell lies wholly inside the window.
    const auto* clip = grid->gameObject()->GetComponent<UIPanel>();
    // The 25 is half an item and turns the cell's centre into its top edge; the 150 is half the
    // clip and does the same for the window. The item's bottom is 50 lower, the window's 300
    // lower.
    const float top = grid->itemRoot()->localPosition().y + grid->posList()[30].y + 25.0f;
    const float windowTop = clip->finalClipRegion().y + 150.0f;
    EXPECT_LE(top, windowTop + 0.01f);
    EXPECT_GE(top - 50.0f, windowTop - 300.0f);
    ExpectWindowConsistent(*grid, "after the reset");
}

TEST_F(ScrollGridTest, ADragPastTheStartSnapsBack) {
    UIScrollGrid* grid = Grid();
    Fill(*grid, 100);
    auto* pane = grid->gameObject()->GetComponent<UIScrollPane>();
    pane->Press(true);
    pane->Drag({0, -40});
    pane->Press(false);
    for (int i = 0; i < 120; ++i) driver.RunFrame(1.0f / 30.0f);
    EXPECT_NEAR(grid->GetScrollOffset(), 0.0f, 0.01f);
}

// Scroll 610 puts the first index at trunc(600 / 60) x 3 = 30, so the window is 30..53: index 2
// lies before it, index 40 inside. With 30 entries and 24 views the window can start at 6 at the
// latest, and after a removal at 5, so a window at the end has to give way.
TEST_F(ScrollGridTest, CountChangesKeepEveryViewOnItsEntry) {
    struct Case {
        const char* what;
        int count;
        float scroll;  // panel movement before the change
        bool insert;
        int index;
        int countAfter;
    };
    const std::vector<Case> cases = {
        {"removing from an empty list", 0, 0, false, 0, 0},
        {"removing index 0 takes the last entry", 5, 0, false, 0, 4},
        {"removing beyond the count", 5, 0, false, 6, 5},
        {"inserting at the front of a short list", 5, 0, true, 1, 6},
        {"inserting far beyond the end", 5, 0, true, 50, 6},
        {"removing before the window", 100, 610, false, 2, 99},
        {"removing inside the window", 100, 610, false, 40, 99},
        {"removing inside a window at the end", 30, 1000, false, 20, 29},
        {"removing before a window at the end", 30, 1000, false, 1, 29},
        {"inserting inside a full window", 100, 610, true, 40, 101},
    };
    for (const Case& c : cases) {
        // View numbers start again with the new grid, so ids left from the last case could hide a
        // view that was not refreshed.
        shows.clear();
        UIScrollGrid* grid = Grid();
        Fill(*grid, c.count);
        if (c.scroll != 0) MovePanel(*grid, c.scroll);
        // The script changes its list, then tells the grid.
        const int n = static_cast<int>(entries.size());
        if (c.insert) {
            // Indexes given to the grid count from 1, and an insert is held within the list: 50 on
            // 5 entries becomes position 5, the end. The id 1000 + p differs from the ids Fill
            // gave, so a view on the wrong entry is noticed.
            const int p = std::clamp(c.index - 1, 0, n);
            entries.insert(entries.begin() + p, 1000 + p);
            grid->InsertIndex(c.index);
        } else {
            // Index 0 means the last entry. On an empty list p becomes -1 and the n > 0 test stops
            // the erase; index 6 of 5 gives p = 5, past the end, and nothing is removed.
            const int p = c.index - 1 < 0 ? n - 1 : c.index - 1;
            if (n > 0 && p < n) entries.erase(entries.begin() + p);
            grid->RemoveIndex(c.index);
        }
        EXPECT_EQ(grid->_iCurrentNums, c.countAfter) << c.what;
        EXPECT_EQ(static_cast<int>(grid->itemList().size()), std::min(c.countAfter, grid->_iMaxShowNums)) << c.what;
        ExpectWindowConsistent(*grid, c.what);
        citadel::engine::Object::DestroyNow(grid->gameObject());
    }
}

// Zero cells per line, or a line height of 0 + 0, would be a divisor in the layout sums. The grid
// must then have no views and keep its index at 0 through a fill, a ScrollTo and a panel move.
TEST_F(ScrollGridTest, DegenerateLayoutsAreEmptyAndNeverDivideByZero) {
    struct Case {
        const char* what;
        float cells;
        float itemH, gapY;
    };
    for (const Case c : {Case{"no cells per line", 0, 50, 10}, Case{"no item or gap", 3, 0, 0}}) {
        UIScrollGrid* grid = Grid(Movement::Vertical, c.cells);
        grid->_itemSize = {100, c.itemH};
        grid->_spaceSize = {10, c.gapY};
        Fill(*grid, 10);
        grid->ScrollTo(5, false);
        MovePanel(*grid, 100);
        EXPECT_EQ(grid->itemList().size(), 0u) << c.what;
        EXPECT_EQ(grid->GetCurrentIndex(), 0) << c.what;
        citadel::engine::Object::DestroyNow(grid->gameObject());
    }
}

TEST_F(ScrollGridTest, AScriptHearsCreationThenTheBatchThenEachViewInOrder) {
    Grid();
    // Switched on so that the script's Find can reach it; the script switches it off before the
    // grid gets it.
    template_->SetActive(true);
    Run(R"(
        heard = {}
        local grid = GameObject.Find("Grid"):GetComponent("UIScrollGrid")
        local template = GameObject.Find("Template")
        template:SetActive(false)
        grid:SetDelegate(UIScrollGrid.ScrollViewDataChangeUpdateEx(function(views, indices)
            heard[#heard + 1] = "batch " .. #views .. " " .. indices[1] .. ".." .. indices[#indices]
        end))
        grid:SetData(template, 10, 0,
            UIScrollGrid.ScrollViewDataChangeUpdate(function(item, data, view)
                heard[#heard + 1] = item.name .. " " .. data .. " " .. view
            end),
            UIScrollGrid.ScrollViewItemCreateDelForLua(function(views)
                heard[#heard + 1] = "created " .. #views
            end))
        result = table.concat(heard, ";")
    )");
    // The batch delegate hears indices from 1, the per-view one data and view from 0. Ten entries
    // are fewer than the 24 views the layout allows, so ten views are made.
    std::string expected = "created 10;batch 10 1..10";
    for (int i = 0; i < 10; ++i) expected += ";Template " + std::to_string(i) + " " + std::to_string(i);
    EXPECT_EQ(Eval<std::string>("result"), expected) << "views keep the template's name until the window moves";
    Run("collectgarbage()");  // the script's delegate objects
}

}  // namespace

namespace {

using citadel::testing::UITest;

class ListDelegatesTest : public UITest {};

// The three lists have delegate types of the same name, which must stay separate on the script
// side. Handing a grid's delegate to a UIScrollViewEx raises an error, which pcall turns into
// false, while the list's own type passes even with a nil template and no entries.
TEST_F(ListDelegatesTest, EachListBuildsItsOwnDelegateTypesAndRefusesAnotherListsOnes) {
    Run(R"(
        local fn = function() end
        local grid = UIScrollGrid.ScrollViewDataChangeUpdate(fn)
        local ex = UIScrollViewEx.ScrollViewDataChangeUpdate(fn)
        local exex = UIScrollViewExEx.ScrollViewDataChangeUpdate(fn)
        distinct = UIScrollGrid.ScrollViewDataChangeUpdate ~= UIScrollViewEx.ScrollViewDataChangeUpdate
            and UIScrollViewEx.ScrollViewDataChangeUpdate ~= UIScrollViewExEx.ScrollViewDataChangeUpdate
        local go = GameObject.New("L")
        local list = go:AddComponent("UIScrollViewEx")
        refused = not pcall(function() list:SetData(nil, 3, 3, grid) end)
        accepted = pcall(function() list:SetData(nil, 0, 0, ex) end)
        local a = GetObjectC_UI.GetTexture2D("portrait")
        sameTexture = a == GetObjectC_UI.GetTexture2D("portrait") and a.width > 0
        grid, ex, exex = nil, nil, nil
        collectgarbage()
    )");
    EXPECT_TRUE(Eval<bool>("distinct"));
    EXPECT_TRUE(Eval<bool>("refused")) << "a grid's delegate is no UIScrollViewEx delegate";
    EXPECT_TRUE(Eval<bool>("accepted"));
    EXPECT_TRUE(Eval<bool>("sameTexture"));
    GetObjectC_UI::Forget();
}

}  // namespace

namespace {

class ListPrefabTest : public citadel::testing::UITest {};

// The field _scrollViewItem names the child Item, and SetPrefab makes the grid use it, so SetNum
// works without a template from the script. The layout is the three-column one behind 330 x 300,
// so 30 entries give 24 views under ROOT.
TEST_F(ListPrefabTest, APrefabCarriesTheListsEditorFieldsAndThePanesSettings) {
    Run(R"(
        local list = Prefab.Decode([[{"prefab": 1, "root": {"name": "List", "components": [
            {"type": "UIPanel", "fields": {"clipping": "softClip", "baseClipRegion": [0, 0, 330, 300]}},
            {"type": "UIScrollPane", "fields": {"movement": "vertical", "dampenStrength": 5}},
            {"type": "UIScrollGrid", "fields": {"_gridSize": [1, 3], "_itemSize": [100, 50], "_spaceSize": [10, 10],
                                                "_fAutoVelocity": 12, "_scrollViewItem": {"ref": "Item"}}}],
            "children": [{"name": "Item", "components": [{"type": "UIWidget"}]}]}}]]):Instantiate()
        local grid = list:GetComponent("UIScrollGrid")
        local pane = list:GetComponent("UIScrollPane")
        fields = string.format("%g %g %g %s %s %g", grid._gridSize.y, grid._itemSize.y, grid._fAutoVelocity,
            grid._scrollViewItem.name, tostring(pane.movement == UIScrollPane.Movement.Vertical), pane.dampenStrength)
        grid:SetPrefab()
        grid:SetNum(30)
        views = list.transform:Find("ROOT").childCount
    )");
    EXPECT_EQ(Eval<std::string>("fields"), "3 50 12 Item true 5");
    EXPECT_EQ(Eval<int>("views"), 24);
}

}  // namespace
