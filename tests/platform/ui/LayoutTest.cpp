// The toolkit's layouts, text list, scale tween, tween trigger and
// localization dictionary on real objects and frames.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/ScaleTween.h"
#include "platform/ui/TableLayout.h"
#include "platform/ui/TextDictionary.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/TweenTrigger.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"
#include "support/LogCapture.h"

namespace citadel::uikit {
namespace {

using engine::GameObject;
using engine::Vector3;

// Runs the interface toolkit's components on real game objects, starting each test from a freshly
// reset engine. Layout tests build a parent with children, set the layout's fields and read the
// children's local positions, either after a direct Reposition or after a frame. The text list and
// dictionary tests need no frames, while the scale tween only moves as frames run. Engine and
// dictionary state is global, so it is cleared between tests.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() { engine::ResetEngine(); }
    ~LayoutTest() override {
        // Resetting the engine is not relied on to clear the loaded languages, so they are dropped
        // separately; otherwise a later test could see them.
        engine::ResetEngine();
        TextDictionary::Clear();
    }

    // `count` children named c0.. under a new object, each with a widget of
    // the given size when `sizes` has one for it.
    GameObject* Parent(int count, const std::vector<std::pair<int, int>>& sizes = {}) {
        GameObject* parent = GameObject::Create("Layout");
        for (int i = 0; i < count; ++i) {
            GameObject* child = GameObject::Create("c" + std::to_string(i));
            child->transform()->SetParent(parent->transform());
            // Children past the end of the size list get no widget, so an empty list makes bare
            // objects for the grid tests.
            if (static_cast<std::size_t>(i) < sizes.size()) {
                auto* w = child->AddComponent<UIWidget>();
                w->SetWidth(sizes[static_cast<std::size_t>(i)].first);
                w->SetHeight(sizes[static_cast<std::size_t>(i)].second);
            }
        }
        return parent;
    }
    // Indexes by sibling order, which need not be the order in which a sorted layout places the
    // children.
    static Vector3 At(GameObject* parent, int i) { return parent->transform()->GetChild(i)->localPosition(); }

    testing::LogCapture log;
    engine::FrameDriver driver;
};

TEST_F(LayoutTest, AGridPlacesChildrenByArrangementLineLengthAndPivot) {
    struct Case {
        GridLayout::Arrangement arrangement;
        int perLine;
        engine::Vector2 pivot;
        std::vector<Vector3> expected;  // 5 children, cells 100 x 50
    };
    const auto H = GridLayout::Arrangement::Horizontal, V = GridLayout::Arrangement::Vertical;
    // The pivot shifts the whole block by the span between the first and last cell origins. Five
    // children at two per line span 100 x 100, so a centred pivot moves the first cell to (-50,
    // 50). Three per line span 200 x 50, so pivot (1, 0) moves it to (-200, 50). A line length of
    // 0 puts everything on one line.
    const Case cases[] = {
        {H, 2, {0, 1}, {{0, 0, 0}, {100, 0, 0}, {0, -50, 0}, {100, -50, 0}, {0, -100, 0}}},
        {V, 2, {0, 1}, {{0, 0, 0}, {0, -50, 0}, {100, 0, 0}, {100, -50, 0}, {200, 0, 0}}},
        {H, 0, {0, 1}, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}}},
        {H, 2, {0.5f, 0.5f}, {{-50, 50, 0}, {50, 50, 0}, {-50, 0, 0}, {50, 0, 0}, {-50, -50, 0}}},
        {H, 3, {1, 0}, {{-200, 50, 0}, {-100, 50, 0}, {0, 50, 0}, {-200, 0, 0}, {-100, 0, 0}}},
    };
    for (const Case& c : cases) {
        GameObject* parent = Parent(5);
        auto* grid = parent->AddComponent<GridLayout>();
        grid->cellWidth = 100;
        grid->cellHeight = 50;
        grid->arrangement = c.arrangement;
        grid->perLine = c.perLine;
        grid->pivot = c.pivot;
        grid->Reposition();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(At(parent, i), c.expected[static_cast<std::size_t>(i)]) << i;
        engine::Object::DestroyNow(parent);
    }
}

TEST_F(LayoutTest, AGridLeavesInactiveChildrenOutSortsByNameAndRepositionsWhenAsked) {
    GameObject* parent = Parent(3);
    // Names run against sibling order, so sorting by name has to swap the two active children.
    parent->transform()->GetChild(0)->SetName("b");
    parent->transform()->GetChild(1)->SetName("a");
    parent->transform()->GetChild(2)->gameObject()->SetActive(false);
    auto* grid = parent->AddComponent<GridLayout>();
    grid->cellWidth = 10;
    grid->sorting = LayoutSorting::Alphabetic;
    driver.RunFrame(0.02f);  // starts: repositions once
    EXPECT_EQ(At(parent, 1), Vector3(0, 0, 0)) << "a first";
    EXPECT_EQ(At(parent, 0), Vector3(10, 0, 0));
    grid->cellWidth = 30;
    // The new width shows only after the next frame, which does the pending layout and clears the
    // flag.
    grid->layoutPending = true;
    driver.RunFrame(0.02f);
    EXPECT_EQ(At(parent, 0), Vector3(30, 0, 0));
    EXPECT_FALSE(grid->layoutPending);
}

TEST_F(LayoutTest, ATableSizesColumnsAndRowsFromItsChildrensWidgets) {
    // Widgets are centred on their objects: a 40 x 20 widget spans -20..20, -10..10.
    GameObject* parent = Parent(4, {{40, 20}, {60, 10}, {20, 30}, {10, 10}});
    auto* table = parent->AddComponent<TableLayout>();
    table->columns = 2;
    table->padding = {5, 2};
    table->Reposition();
    // Column widths 40, 60 (+10 padding each); row heights 20, 30 (+4 each).
    EXPECT_EQ(At(parent, 0), Vector3(25, -12, 0));
    // Column 0 takes 40 + 10 = 50, then come 5 of padding and half of this widget's 60, giving x =
    // 85. The widget is 10 high in a row of 20 and hugs the top, so y is -7 and not the row's
    // middle.
    EXPECT_EQ(At(parent, 1), Vector3(50 + 5 + 30, -2 - 5, 0));
    // Row 0 uses 20 + 4 = 24, so this row's content starts at 26 below the top.
    EXPECT_EQ(At(parent, 2), Vector3(5 + 10, -(24 + 2) - 15, 0));
    // A 10 wide widget in the 60 wide column sits at its left edge: 55 + 5 = 60.
    EXPECT_EQ(At(parent, 3), Vector3(55 + 5, -(24 + 2) - 5, 0));

    table->direction = TableLayout::Direction::Up;
    table->pivot = {0, 0};
    table->Reposition();
    EXPECT_EQ(At(parent, 0), Vector3(25, 2 + 10, 0)) << "the first row sits at the bottom";
    // Growing upwards, the same 24 of the first row now lies below this child: 24 + 2 + 15 = 41.
    EXPECT_EQ(At(parent, 2), Vector3(15, 24 + 2 + 15, 0));
}

TEST_F(LayoutTest, ATextListShowsTheNewestLinesAndKeepsItsParagraphHistory) {
    auto* list = GameObject::Create("Chat")->AddComponent<TextLines>();
    list->historyLimit = 3;
    list->visibleLines = 2;
    std::string shown;
    list->SetTextSink([&shown](const std::string& text) { shown = text; });
    list->Add("one");
    // One paragraph holding two lines: the history limit counts paragraphs, the visible limit
    // counts lines.
    list->Add("two\nthree");
    list->Add("four");
    EXPECT_EQ(shown, "three\nfour");
    list->Add("five");
    EXPECT_EQ(list->paragraphCount(), 3) << "one dropped";
    // The remaining paragraphs hold four lines, two to five. With two visible, the view can move
    // back by two lines: 1 shows the oldest pair, and 0.5 moves back by one line.
    list->SetScrollPosition(1.0f);
    EXPECT_EQ(list->text(), "two\nthree");
    list->SetScrollPosition(0.5f);
    EXPECT_EQ(list->text(), "three\nfour");
    list->Clear();
    EXPECT_EQ(shown, "");

    auto* labelled = GameObject::Create("Log")->AddComponent<TextLines>();
    auto* label = labelled->gameObject()->AddComponent<UILabel>();
    // With no sink set, the text goes to the label on the same object, even though the label was
    // added after the list.
    labelled->Add("hello");
    EXPECT_EQ(label->text(), "hello");
}

TEST_F(LayoutTest, AScaleTweenMovesTheScaleAndATriggerPlaysItOnClick) {
    GameObject* button = GameObject::Create("Button");
    auto* tween = button->AddComponent<ScaleTween>();
    tween->from = Vector3::one();
    tween->to = {2, 2, 2};
    tween->duration = 0.5f;
    int finished = 0;
    tween->onDone = Callback<>([&finished] { ++finished; });
    // The trigger is given no tween; it plays the one on its own object.
    auto* trigger = button->AddComponent<TweenTrigger>();
    trigger->direction = TweenTrigger::Direction::Alternate;
    trigger->OnClick();
    // 30 frames of 0.05 s are 1.5 s, three times the duration, so the count of 1 also shows that
    // onDone does not repeat after the end.
    for (int i = 0; i < 30; ++i) driver.RunFrame(0.05f);
    EXPECT_EQ(button->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(finished, 1);
    trigger->OnPress(true);  // not the event it plays on
    trigger->OnClick();      // alternates back
    for (int i = 0; i < 30; ++i) driver.RunFrame(0.05f);
    EXPECT_EQ(button->transform()->localScale(), Vector3::one());
    // Playing back to the start counts as finishing too.
    EXPECT_EQ(finished, 2);
}

TEST_F(LayoutTest, TheDictionaryReadsTablesAndDictionariesAndKeepsTheFirstOfATwiceListedLanguage) {
    // The quoted field keeps its comma and line break and turns doubled quotes into single ones.
    // The TH field holds a backslash and an n as two characters, which are read as a line break.
    const int keys = TextDictionary::LoadTable(
        "KEY,EN,TH,EN\n"
        "OK,Okay,Tok,Ignored\n"
        "\"MULTI\",\"a, \"\"b\"\"\nc\",x\\ny\n");
    EXPECT_EQ(keys, 2);
    EXPECT_TRUE(log.Contains("language EN listed twice"));
    // Nothing has chosen a language yet, so the first column is used.
    EXPECT_EQ(TextDictionary::language(), "EN");
    EXPECT_EQ(TextDictionary::Get("OK"), "Okay");
    EXPECT_EQ(TextDictionary::Get("MULTI"), "a, \"b\"\nc");
    TextDictionary::SetLanguage("TH");
    EXPECT_EQ(TextDictionary::Get("MULTI"), "x\ny");
    EXPECT_EQ(TextDictionary::LoadDictionary("KR", "// comment\nOK = Ne\nOK = Again\n\nBAD LINE\n"), 2);
    TextDictionary::SetLanguage("KR");
    // The first of two entries for the same key wins.
    EXPECT_EQ(TextDictionary::Get("OK"), "Ne");
    // KR has no such key, and the lookup does not fall back to the languages that do.
    EXPECT_FALSE(TextDictionary::Exists("MULTI"));
    EXPECT_EQ(TextDictionary::knownLanguages(), (std::vector<std::string>{"EN", "TH", "KR"}));
    // A header with no language column yields no keys.
    EXPECT_EQ(TextDictionary::LoadTable("KEY\nA\n"), 0);
}

}  // namespace
}  // namespace citadel::uikit
