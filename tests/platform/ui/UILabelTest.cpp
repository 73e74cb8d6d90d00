// The label widget over the text layout: what it lays out from, what it
// hands its panel to draw, and the toolkit's line-break switches.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/text/FontLibrary.h"
#include "platform/text/TestFonts.h"
#include "platform/ui/ComponentTypes.h"
#include "platform/ui/UIDrawCall.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "support/TempDir.h"

using namespace citadel::engine;
using namespace citadel::uikit;

namespace {

// Each test builds a label under a panel, sets its options, and then either reads the layout
// straight from the label or has the panels updated and inspects the glyph runs of the draw call.
// Reading a layout result needs no frame to run first. The expected numbers rest on the font size
// of 20 given in MakeLabel and on the fonts found through the library's search folders. The
// library and the line-break switches are shared by the whole process, so they are put back after
// each test.
class UILabelTest : public citadel::testing::EngineTest {
protected:
    // Clearing before adding the folders keeps fonts found by an earlier test from answering
    // lookups here.
    void SetUp() override {
        auto& fonts = citadel::text::FontLibrary::Instance();
        fonts.Clear();
        fonts.AddSearchFolder("/usr/share/fonts/truetype/dejavu");
        fonts.AddSearchFolder("/usr/share/fonts/truetype/wqy");
    }
    // The switches are static members, so a value left behind by one test would change the line
    // breaks of every label made after it.
    void TearDown() override {
        citadel::text::FontLibrary::Instance().Clear();
        UILabel::breakAtSpaces = true;
        UILabel::reduceLastWidth = false;
        UILabel::easternLineBreaking = false;
    }

    // Leaves the panel in the member of that name, so a test can read the draw calls its label
    // ends up in. Overflow, pivot and alignment stay at their defaults, and tests that depend on
    // them set them afterwards.
    UILabel* MakeLabel(std::string text, int width, int height) {
        GameObject* panelObject = GameObject::Create("Panel");
        panel = panelObject->AddComponent<UIPanel>();
        GameObject* labelObject = GameObject::Create("Label");
        labelObject->transform()->SetParent(panelObject->transform(), false);
        UILabel* label = labelObject->AddComponent<UILabel>();
        label->SetText(std::move(text));
        label->SetWidth(width);
        label->SetHeight(height);
        label->SetFontSize(20);
        return label;
    }

    UIPanel* panel = nullptr;
};

}  // namespace

// Two glyphs of 20 fill the width of 40, so the third wraps. Each position is a glyph's left edge
// at the middle of its line: 20 - 10 = 10 for the first line, 10 - 20 = -10 for the second.
TEST_F(UILabelTest, CharacterPositionsAreLocalWithTheAlignmentOffsetApplied) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("你好世", 40, 40);
    label->SetOverflowMethod(UILabel::Overflow::ClampContent);
    label->SetAlignment(UILabel::Alignment::Left);
    // Centre pivot: the region's top-left corner is (-20, 20).
    EXPECT_EQ(label->alignmentOffset(), Vector2(-20, 20));
    std::vector<Vector3> positions;
    std::vector<int> indices;
    label->GetCharacterPositions(positions, indices);
    EXPECT_EQ(label->processedText(), "你好\n世");
    // Indices count characters of the processed text, not bytes. Index 2 is the inserted line
    // break, which gets no position.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 3}));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], Vector3(-20, 10, 0));
    EXPECT_EQ(positions[1], Vector3(0, 10, 0));
    EXPECT_EQ(positions[2], Vector3(-20, -10, 0));
    EXPECT_EQ(label->printedSize(), Vector2(40, 40));
}

// Resizing freely, the longer line of three glyphs gives 3 x 20 = 60 and the two lines give 2 x 20
// = 40. With the width held at 40 that line wraps after two glyphs, so three lines make a height
// of 60.
TEST_F(UILabelTest, ResizingModesSetTheWidgetSize) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("你好\n世界你", 10, 10);
    label->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
    label->Relayout();
    EXPECT_EQ(label->width(), 60);
    EXPECT_EQ(label->height(), 40);
    label->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
    label->SetWidth(40);
    label->Relayout();
    EXPECT_EQ(label->width(), 40);
    EXPECT_EQ(label->height(), 60);
}

// Six glyphs at size 8 take 48 of the 50 units on one line. At 9 they need 54, and the two lines
// of 9 that follow are 18 high in a box of 15. The requested size stays 20.
TEST_F(UILabelTest, ShrinkingReportsTheFinalFontSize) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("你好世界你好", 50, 15);
    EXPECT_EQ(label->finalFontSize(), 8);
    EXPECT_EQ(label->fontSize(), 20);
}

// A run holds one font and one colour, so the text splits where both change. The colour tags
// produce no glyphs, and both runs still share a single draw call.
TEST_F(UILabelTest, ThePanelDrawsTheGlyphsAsRunsPerFontAndColour) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("[ff0000]Hi[-]你", 200, 40);
    // With the pivot at the top left, x starts at 0 on the label's left edge, so the pen position
    // below needs no offset.
    label->SetPivot(UIPivot::TopLeft);
    label->SetOverflowMethod(UILabel::Overflow::ClampContent);
    UIPanel::UpdateAll(true);
    ASSERT_EQ(panel->drawCalls().size(), 1u);
    const auto& runs = panel->drawCalls()[0]->glyphRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].fontFile, citadel::text::testing::kLatinFontPath);
    EXPECT_EQ(runs[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(runs[0].glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0].size, 20);
    EXPECT_EQ(runs[1].fontFile, citadel::text::testing::kCjkFontPath);
    EXPECT_EQ(runs[1].color, Color::white());
    ASSERT_EQ(runs[1].glyphs.size(), 1u);
    // Its pen starts after "Hi" (1540 + 569 units of 2048 at 20 pixels).
    EXPECT_NEAR(runs[1].glyphs[0].position.x, 2109.0f * 20 / 2048, 1e-3);
    EXPECT_EQ(label->fonts()[1]->familyName(), "WenQuanYi Micro Hei");
}

// Runs are drawn in order, so the shadow has to be the first run to lie beneath the text. A
// positive vertical distance moves it down, hence the -3 where y grows upward.
TEST_F(UILabelTest, AShadowDrawsAnOffsetCopyInTheEffectColourFirst) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("你", 40, 40);
    label->SetEffectStyle(UILabel::Effect::Shadow);
    label->SetEffectDistance({2, 3});
    UIPanel::UpdateAll(true);
    const auto& runs = panel->drawCalls()[0]->glyphRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, Color::black());
    EXPECT_EQ(runs[0].glyphs[0].position, runs[1].glyphs[0].position + Vector2(2, -3));
}

TEST_F(UILabelTest, TheToolkitSwitchesReachLabelsAtTheirNextLayout) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("He Hello", 60, 100);
    label->SetOverflowMethod(UILabel::Overflow::ClampContent);
    EXPECT_EQ(label->processedText(), "He\nHello");
    // Nothing on the label itself is touched here. The next read must notice the changed switch
    // and lay the text out again, now filling the line up to the last letter that fits.
    UILabel::breakAtSpaces = false;
    EXPECT_EQ(label->processedText(), "He H\nello");
}

TEST_F(UILabelTest, APrefabSetsTheLabelsFields) {
    // The type has to be registered before a prefab can name it in its component list.
    RegisterUIComponentTypes();
    std::string error;
    auto prefab = Prefab::Decode(R"({"prefab": 1, "root": {"name": "Title", "components": [{"type": "UILabel",
        "fields": {"text": "Hi", "font": "DejaVuSans", "fontSize": 24, "overflowMethod": "resizeFreely",
                   "alignment": "right", "spacingX": 2, "spacingY": 3, "maxLineCount": 1,
                   "supportEncoding": false, "effectStyle": "outline", "effectColor": [0, 0, 1]}}]}})",
                                 &error);
    ASSERT_NE(prefab, nullptr) << error;
    GameObject* object = prefab->Instantiate();
    const UILabel* label = object->GetComponent<UILabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Hi");
    EXPECT_EQ(label->fontName(), "DejaVuSans");
    EXPECT_EQ(label->fontSize(), 24);
    EXPECT_EQ(label->overflowMethod(), UILabel::Overflow::ResizeFreely);
    EXPECT_EQ(label->alignment(), UILabel::Alignment::Right);
    EXPECT_EQ(label->spacingX(), 2);
    EXPECT_EQ(label->spacingY(), 3);
    EXPECT_EQ(label->maxLineCount(), 1);
    EXPECT_FALSE(label->supportEncoding());
    EXPECT_EQ(label->effectStyle(), UILabel::Effect::Outline);
    // The prefab gives three colour components, and the missing alpha is taken as 1.
    EXPECT_EQ(label->effectColor(), Color::blue());
}

TEST_F(UILabelTest, LabelsFindTheirFontInTheContentsFontsFolder) {
    CITADEL_REQUIRE_FONTS();
    // Drops the folders added in SetUp, so the font can be found only through the content folder.
    // The label is not given a font name, so its default has to match the copied file.
    citadel::text::FontLibrary::Instance().Clear();
    citadel::testing::TempDir content;
    std::filesystem::create_directories(content.path() / "fonts");
    std::filesystem::copy_file(citadel::text::testing::kLatinFontPath, content.path() / "fonts" / "DejaVuSans.ttf");
    Application::SetStreamingFolder(content.path().string());
    UILabel* label = MakeLabel("Hi", 100, 40);
    ASSERT_EQ(label->fonts().size(), 1u);
    EXPECT_EQ(label->fonts()[0]->path(), (content.path() / "fonts" / "DejaVuSans.ttf").string());
    EXPECT_EQ(label->layout().characters.size(), 2u);
}

// The three runs are the doubled bold glyph, the slanted one, and the last two letters together,
// since lines drawn through or under a glyph do not split a run.
TEST_F(UILabelTest, StylesTheRunsCannotCarryAreDrawnByTheLabel) {
    CITADEL_REQUIRE_FONTS();
    UILabel* label = MakeLabel("[b]a[/b][i]b[/i][u]c[/u][s]d[/s]", 200, 40);
    label->SetPivot(UIPivot::TopLeft);
    label->SetOverflowMethod(UILabel::Overflow::ClampContent);
    UIPanel::UpdateAll(true);
    const UIDrawCall& dc = *panel->drawCalls()[0];
    // Bold doubles its glyph; italic slants a run of its own about its baseline.
    ASSERT_EQ(dc.glyphRuns().size(), 3u);
    EXPECT_EQ(dc.glyphRuns()[0].glyphs.size(), 2u);
    EXPECT_NEAR(dc.glyphRuns()[0].glyphs[1].position.x - dc.glyphRuns()[0].glyphs[0].position.x, 0.8f, 1e-4);
    const UIGlyphRun& italic = dc.glyphRuns()[1];
    EXPECT_FLOAT_EQ(italic.toPanel.m01, 0.2f);
    // The slant adds 0.2 * y to x. Taking off 0.2 times the baseline's y leaves points on the
    // baseline where they were: with a baseline at -15 the offset is 3.
    EXPECT_NEAR(italic.toPanel.m03, -0.2f * italic.glyphs[0].position.y, 1e-4);
    // The underline and the strike-through are one solid quad each.
    EXPECT_EQ(dc.quadCount(), 2u);
}
