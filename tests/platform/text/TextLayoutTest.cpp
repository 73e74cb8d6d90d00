// Layout of label text with the fonts the demo ships. Exact numbers come
// from DejaVu Sans 2.37 (2048 units per em; H advances 1540 units, e 1260,
// l 569, o 1253, space 651, kerned A before V 1270) and WenQuanYi Micro Hei
// 0.2.0 (every ideograph advances one em), at 20 pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/FontLibrary.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextMarkup.h"
#include "platform/text/TestFonts.h"

namespace citadel::text {
namespace {

// Positions are sums of fractions such as 15.04 pixels, so they are compared with a small
// allowance for rounding.
constexpr float kTolerance = 1e-3f;

// Turns font units into pixels at the 20-pixel size used here: 1540 units give 1540 * 20 / 2048 =
// 15.04.
float Px(int units) { return static_cast<float>(units) * 20.0f / 2048.0f; }

// Top-left pivot, left aligned, 20 pixels: region and label coordinates
// differ only by the height.
LayoutRequest Request(std::string text, int width = 1000, int height = 1000,
                      Overflow overflow = Overflow::ClampContent) {
    LayoutRequest request;
    request.text = std::move(text);
    // The order fixes the font numbers that glyphs report: 0 for DejaVu Sans, 1 for WenQuanYi
    // Micro Hei. The list is empty when the fonts are not installed, so tests that print text
    // check for them first.
    request.fonts = testing::LatinThenCjk();
    request.fontSize = 20;
    request.width = width;
    request.height = height;
    request.overflow = overflow;
    request.alignment = Alignment::Left;
    request.pivotX = 0;
    request.pivotY = 1;
    return request;
}

std::vector<float> Xs(const TextLayout& layout) {
    std::vector<float> xs;
    for (const CharacterPosition& c : layout.characters) xs.push_back(c.x);
    return xs;
}

void ExpectXs(const TextLayout& layout, const std::vector<float>& expected) {
    const std::vector<float> xs = Xs(layout);
    // Ends this helper before the loop could read past the shorter list; the calling test goes on.
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], kTolerance) << "character " << i;
}

// A text, the width it is wrapped to, and what must come out. The lists hold one entry for each
// character that has a position; a line feed has none, nor does a space that a line break
// replaced.
struct PositionCase {
    const char* name;
    const char* text;
    int width;
    const char* processed;
    std::vector<float> xs;
    std::vector<int> lines;
    std::vector<std::uint16_t> fonts;  // of the printed glyphs
};

class CharacterPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(CharacterPositions, FollowTheFontAdvancesAndWrapping) {
    CITADEL_REQUIRE_FONTS();
    const PositionCase& c = GetParam();
    const TextLayout layout = LayOut(Request(c.text, c.width));
    EXPECT_EQ(layout.processedText, c.processed);
    ExpectXs(layout, c.xs);
    std::vector<int> lines;
    for (const CharacterPosition& p : layout.characters) lines.push_back(p.line);
    EXPECT_EQ(lines, c.lines);
    std::vector<std::uint16_t> fonts;
    for (const GlyphQuad& g : layout.glyphs) fonts.push_back(g.font);
    // The font is compared for each glyph, which shows that falling back to the second font is
    // decided character by character.
    EXPECT_EQ(fonts, c.fonts);
    EXPECT_TRUE(layout.complete);
}

// In pixels: H 15.04, E 12.30, L 5.56, O 12.24 and Sp 6.36, so "Hello" takes 50.70.
const float H = Px(1540), E = Px(1260), L = Px(569), O = Px(1253), Sp = Px(651);

// The widths are chosen around these sums. At 80, "Hello Hello" needs 107.76 and breaks at its
// space, while "Hello你" needs 70.70 and fits, with the next ideograph at 90.70 going to a second
// line. At 50, two ideographs take 40 and a third would reach 60.
INSTANTIATE_TEST_SUITE_P(
    Texts, CharacterPositions,
    ::testing::Values(
        PositionCase{"Ascii", "Hello", 1000, "Hello", {0, H, H + E, H + E + L, H + E + 2 * L}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        PositionCase{"KernedPair", "AV", 1000, "AV", {0, Px(1270)}, {0, 0}, {0, 0}},
        PositionCase{"Cjk", "你好世界", 1000, "你好世界", {0, 20, 40, 60}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        PositionCase{"MixedFallsBackPerCharacter", "He你o", 1000, "He你o", {0, H, H + E, H + E + 20}, {0, 0, 0, 0},
                     {0, 0, 1, 0}},
        PositionCase{"WrapsAtTheSpaceItReplaces", "Hello Hello", 80, "Hello\nHello",
                     {0, H, H + E, H + E + L, H + E + 2 * L, 0, H, H + E, H + E + L, H + E + 2 * L},
                     {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PositionCase{"WrapsBetweenCjkCharacters", "你好世界你", 50, "你好\n世界\n你", {0, 20, 0, 20, 0},
                     {0, 0, 1, 1, 2}, {1, 1, 1, 1, 1}},
        PositionCase{"WrapsLatinBeforeCjk", "Hello你好", 80, "Hello你\n好",
                     {0, H, H + E, H + E + L, H + E + 2 * L, H + E + 2 * L + O, 0}, {0, 0, 0, 0, 0, 0, 1},
                     {0, 0, 0, 0, 0, 1, 1}},
        PositionCase{"ForcedLineFeed", "He\nlo", 1000, "He\nlo", {0, H, 0, L}, {0, 0, 1, 1}, {0, 0, 0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TextLayout, CharacterIndexesCountUtf16UnitsOfTheProcessedText) {
    CITADEL_REQUIRE_FONTS();
    // 你 is one UTF-16 unit at index 8, the closing tag takes 9 to 11, and 好 follows at 12. Counted
    // in UTF-8 bytes it would be at 14, so the two ways of counting cannot be mixed up here.
    const TextLayout layout = LayOut(Request("[ff0000]你[-]好 Hi", 1000));
    std::vector<int> indexes;
    for (const CharacterPosition& c : layout.characters) indexes.push_back(c.index);
    // "[ff0000]" is 8 units, "[-]" 3 more.
    EXPECT_EQ(indexes, (std::vector<int>{8, 12, 13, 14, 15}));
    EXPECT_EQ(layout.processedText, "[ff0000]你[-]好 Hi");
}

TEST(TextLayout, MarkupIsStrippedForLayoutAndColoursStayWithTheirGlyphs) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request("[ff0000]He[-]l[00ff0080]l[-]o");
    request.color = {10, 20, 30, 255};
    const TextLayout layout = LayOut(request);
    // The same positions as for the plain word, so tags neither take up width nor disturb the
    // characters around them.
    ExpectXs(layout, {0, H, H + E, H + E + L, H + E + 2 * L});
    ASSERT_EQ(layout.glyphs.size(), 5u);
    // The last two digits of the tag are the alpha: hexadecimal 80 is 128. A closing tag returns
    // to the label's own colour, not to opaque white.
    const TextColor red{255, 0, 0, 255}, label{10, 20, 30, 255}, green{0, 255, 0, 128};
    EXPECT_EQ(layout.glyphs[0].color, red);
    EXPECT_EQ(layout.glyphs[1].color, red);
    EXPECT_EQ(layout.glyphs[2].color, label);
    EXPECT_EQ(layout.glyphs[3].color, green);
    EXPECT_EQ(layout.glyphs[4].color, label);
    // Known tags go, and so do their closing forms; brackets that are no known tag stay as text.
    EXPECT_EQ(StripMarkup("[ff0000]He[-]l[b]l[/b]o [url=x]y[/url] [zz]"), "Hello y [zz]");
}

TEST(TextLayout, StyleTagsMarkTheirGlyphs) {
    CITADEL_REQUIRE_FONTS();
    const TextLayout layout = LayOut(Request("[b]a[/b][u]b[/u][url=shop]c[/url][sup]d[/sup]"));
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_EQ(layout.glyphs[0].style, kBold);
    EXPECT_EQ(layout.glyphs[1].style, kUnderline);
    // An index into the layout's list of links, so 0 is the first link and not the lack of one.
    EXPECT_EQ(layout.glyphs[2].link, 0);
    EXPECT_EQ(layout.links, (std::vector<std::string>{"shop"}));
    EXPECT_EQ(layout.glyphs[3].style, kSuperscript);
    // Three quarters of the label's 20 pixels.
    EXPECT_NEAR(layout.glyphs[3].size, 15.0f, kTolerance);
    // Y grows upwards, so a raised glyph has the larger value.
    EXPECT_GT(layout.glyphs[3].y, layout.glyphs[0].y);
}

TEST(TextLayout, MarkupOffPrintsTheBrackets) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request("[b]a");
    request.markup = false;
    // The three characters of the tag and the letter after it.
    EXPECT_EQ(LayOut(request).characters.size(), 4u);
}

TEST(TextLayout, ClampCutsTheLinesBelowTheRegionFromTheProcessedText) {
    CITADEL_REQUIRE_FONTS();
    // At 50 pixels the text makes three lines of two ideographs. Each line is 20 high, so two take
    // 40 of the 45 pixels and the third, ending at 60, is cut.
    const TextLayout layout = LayOut(Request("你好世界你好", 50, 45, Overflow::ClampContent));
    EXPECT_EQ(layout.processedText, "你好\n世界");
    EXPECT_EQ(layout.lines.size(), 2u);
    EXPECT_FALSE(layout.complete);
    EXPECT_NEAR(layout.printedHeight, 40.0f, kTolerance);

    LayoutRequest limited = Request("你好世界你好", 50, 1000, Overflow::ClampContent);
    // The region has ample height this time, so it is the line limit alone that cuts.
    limited.maxLines = 1;
    EXPECT_EQ(LayOut(limited).processedText, "你好");

    // The space the cut line broke at goes with the cut.
    EXPECT_EQ(LayOut(Request("Hello Hello", 80, 30, Overflow::ClampContent)).processedText, "Hello");
}

TEST(TextLayout, ShrinkMakesTheFontSmallerUntilTheTextFits) {
    CITADEL_REQUIRE_FONTS();
    const TextLayout layout = LayOut(Request("你好世界你好", 50, 15, Overflow::ShrinkContent));
    // Six ideographs of 8 pixels fit one line of 50; from 9 on they take two
    // lines, higher than 15.
    EXPECT_EQ(layout.fontSize, 8);
    // Lines and widths describe the text at the reduced size, not at the 20 pixels asked for.
    EXPECT_EQ(layout.lines.size(), 1u);
    EXPECT_LE(layout.printedWidth, 50.0f);
    EXPECT_TRUE(layout.complete);
    EXPECT_EQ(layout.processedText, "你好世界你好");
}

TEST(TextLayout, ResizeModesTakeThePrintedSize) {
    CITADEL_REQUIRE_FONTS();
    const TextLayout freely = LayOut(Request("你好 世界", 10, 10, Overflow::ResizeFreely));
    EXPECT_EQ(freely.lines.size(), 1u);
    // The region's 10 pixels are ignored and the text stays on one line: four ideographs and a
    // space take 86.36, rounded up to 87 so that nothing sticks out.
    EXPECT_EQ(freely.width, static_cast<int>(std::ceil(80 + Sp)));
    EXPECT_EQ(freely.height, 20);

    const TextLayout tall = LayOut(Request("你好世界你", 50, 10, Overflow::ResizeHeight));
    EXPECT_EQ(tall.width, 50);
    // Here the width of 50 still wraps the text, and only the height gives way: three lines of 20.
    EXPECT_EQ(tall.height, 60);
    EXPECT_TRUE(tall.complete);
}

TEST(TextLayout, SpacingMovesCharactersAndLines) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request("你好\n世", 1000, 1000, Overflow::ResizeHeight);
    request.spacingX = 3;
    request.spacingY = 5;
    const TextLayout layout = LayOut(request);
    // The second character moves to 20 + 3, and the new line starts at 0 again with no spacing in
    // front.
    ExpectXs(layout, {0, 23, 0});
    // Y grows upwards, so the next line's top is lower by the line height of 20 and the spacing of
    // 5.
    EXPECT_NEAR(layout.lines[1].top - layout.lines[0].top, -25.0f, kTolerance);
    // Spacing counts only between characters and between lines: 20 + 3 + 20 across, and 20 + 5 +
    // 20 down.
    EXPECT_NEAR(layout.printedWidth, 43.0f, kTolerance);
    EXPECT_NEAR(layout.printedHeight, 45.0f, kTolerance);
}

struct AlignmentCase {
    const char* name;
    Alignment alignment;
    float pivotX;
    // Measured from the left edge of the region, whatever the pivot is.
    std::vector<float> lineXs;
};

class Aligning : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(Aligning, PlacesEachLineInTheRegion) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request("你好世\n你", 100);
    request.alignment = GetParam().alignment;
    request.pivotX = GetParam().pivotX;
    const TextLayout layout = LayOut(request);
    ASSERT_EQ(layout.lines.size(), GetParam().lineXs.size());
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        EXPECT_NEAR(layout.lines[i].x, GetParam().lineXs[i], kTolerance) << "line " << i;
    }
    // The pivot's share of the width is kept apart from the line positions: a pivot of 0.5 gives
    // an offset of -50 while the left-aligned lines stay at 0.
    EXPECT_NEAR(layout.alignmentOffsetX, -GetParam().pivotX * 100, kTolerance);
}

// The lines are 60 and 20 wide in a region of 100. Centred, they start at (100 - 60) / 2 = 20 and
// (100 - 20) / 2 = 40; on the right, at 40 and 80. Automatic alignment has no position of its own
// and takes one of these from the pivot.
INSTANTIATE_TEST_SUITE_P(Alignments, Aligning,
                         ::testing::Values(AlignmentCase{"Left", Alignment::Left, 0.5f, {0, 0}},
                                           AlignmentCase{"Center", Alignment::Center, 0, {20, 40}},
                                           AlignmentCase{"Right", Alignment::Right, 0, {40, 80}},
                                           AlignmentCase{"AutomaticFollowsAPivotOnTheRight", Alignment::Automatic, 1,
                                                         {40, 80}},
                                           AlignmentCase{"AutomaticFollowsAPivotInTheMiddle", Alignment::Automatic,
                                                         0.5f, {20, 40}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TextLayout, JustifiedSpreadsWrappedLinesButNotTheLastOfAParagraph) {
    CITADEL_REQUIRE_FONTS();
    // Without a forced line feed both lines belong to one paragraph, so the second is its last
    // line and keeps its natural positions.
    LayoutRequest request = Request("你好世你好", 70);
    request.alignment = Alignment::Justified;
    const TextLayout layout = LayOut(request);
    // 你好世 | 你好: the first line's 10 spare pixels go into its two gaps.
    ExpectXs(layout, {0, 25, 50, 0, 20});
}

TEST(TextLayout, VerticalSlackFollowsThePivot) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request("你", 100, 100);
    // One line of 20 leaves 80 spare pixels. A pivot in the middle puts half of them above the
    // text, and a pivot at the bottom puts all 80 there.
    request.pivotY = 0.5f;
    EXPECT_NEAR(LayOut(request).lines[0].top, -40.0f, kTolerance);
    request.pivotY = 0;
    EXPECT_NEAR(LayOut(request).lines[0].top, -80.0f, kTolerance);
}

struct RuleCase {
    const char* name;
    const char* text;
    int width;
    // The flags are, in order, breaking at spaces, reducing the last width, and the eastern rules,
    // so each row names the one it switches.
    LineBreakRules rules;
    const char* processed;
};

class BreakRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BreakRules, DecideWhereLinesBreak) {
    CITADEL_REQUIRE_FONTS();
    LayoutRequest request = Request(GetParam().text, GetParam().width, 1000, Overflow::ResizeHeight);
    request.rules = GetParam().rules;
    EXPECT_EQ(LayOut(request).processedText, GetParam().processed);
}

// At 60 pixels "He H" takes 48.74 and one more e would reach 61.04, which is why the split without
// the space rule falls after the H. "Hello" takes 50.70 and a further H would reach 65.74, so the
// long word splits after its first five letters.
INSTANTIATE_TEST_SUITE_P(
    Switches, BreakRules,
    ::testing::Values(
        RuleCase{"AtSpacesAWordMovesWhole", "He Hello", 60, {true, false, false}, "He\nHello"},
        RuleCase{"WithoutSpacesTheWordSplitsAtTheEdge", "He Hello", 60, {false, false, false}, "He H\nello"},
        RuleCase{"ALongWordSplitsEvenAtSpaces", "HelloHello", 60, {true, false, false}, "Hello\nHello"},
        // 60 pixels: three ideographs fill the line; the comma would start the next.
        RuleCase{"EasternKeepsClosingPunctuationOffALineStart", "你好世，界", 60, {true, false, true}, "你好\n世，界"},
        RuleCase{"WithoutEasternPunctuationMayStartALine", "你好世，界", 60, {true, false, false}, "你好世\n，界"},
        // Four Thai letters fit 60 pixels, five do not.
        RuleCase{"EasternBreaksThaiBetweenCharacters", "ก กกกกก", 60, {true, false, true}, "ก กกก\nกก"},
        RuleCase{"WithoutEasternThaiBreaksAtSpaces", "ก กกกกก", 60, {true, false, false}, "ก\nกกกก\nก"},
        // "Hello" is 50.7 pixels of advance; the ink of its o ends at 49.6.
        RuleCase{"ReduceLastWidthCountsTheLastCharactersInk", "Hello", 50, {true, true, false}, "Hello"},
        RuleCase{"WithoutReduceTheLastAdvanceCounts", "Hello", 50, {true, false, false}, "Hell\no"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TextLayout, IsTheSameEveryTimeAndCachedShapingMatchesFreshShaping) {
    CITADEL_REQUIRE_FONTS();
    // Mixes both fonts, a kerned pair, markup and wrapping, so that a difference in any of them
    // would show.
    const LayoutRequest request = Request("Hello 你好, AV [ff0000]world[-] 世界。", 90);
    const TextLayout first = LayOut(request);
    const TextLayout second = LayOut(request);
    ASSERT_EQ(first.glyphs.size(), second.glyphs.size());
    for (std::size_t i = 0; i < first.glyphs.size(); ++i) {
        EXPECT_EQ(first.glyphs[i].glyph, second.glyphs[i].glyph);
        // Compared exactly and without a tolerance, because the same request has to repeat the
        // same arithmetic.
        EXPECT_EQ(first.glyphs[i].x, second.glyphs[i].x);
        EXPECT_EQ(first.glyphs[i].y, second.glyphs[i].y);
    }
    FontFace& latin = *testing::LatinThenCjk()[0];
    // The text holds kerned pairs, so cached advances that had lost the kerning would differ from
    // the fresh ones.
    const auto& cached = latin.Shape("AVAV");
    const auto fresh = latin.ShapeUncached("AVAV");
    ASSERT_EQ(cached.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(cached[i].advance, fresh[i].advance);
}

TEST(TextLayout, AWordTooLongToCacheIsShapedEveryTimeAlike) {
    CITADEL_REQUIRE_FONTS();
    const std::string word(100, 'l');
    const TextLayout first = LayOut(Request(word + " " + word, 100000));
    const TextLayout second = LayOut(Request(word + " " + word, 100000));
    // Two words of 100 letters and the space between them; the width is large enough to keep them
    // on one line.
    ASSERT_EQ(first.characters.size(), 201u);
    EXPECT_NEAR(first.characters[99].x, 99 * L, 0.01f);
    // 100 letters, the space and 99 more letters stand before the last one. The tolerance is wider
    // than elsewhere because rounding adds up over 200 advances.
    EXPECT_NEAR(first.characters[200].x, 199 * L + Sp, 0.01f);
    EXPECT_EQ(first.glyphs.size(), second.glyphs.size());
    EXPECT_EQ(first.characters.back().x, second.characters.back().x);
}

TEST(TextLayout, WithoutFontsNothingIsPrinted) {
    // Leaves the font list empty, so this test runs on machines without the fonts too.
    LayoutRequest request;
    request.text = "abc";
    const TextLayout layout = LayOut(request);
    EXPECT_TRUE(layout.characters.empty());
    EXPECT_FALSE(layout.complete);
}

TEST(TextLayout, BrokenUtf8ReadsAsReplacementCharacters) {
    CITADEL_REQUIRE_FONTS();
    // The two bytes start a three-byte sequence that the b cuts short, and each of them becomes a
    // character of its own. The b is added separately, since written directly after \xBD it would
    // be read as another hexadecimal digit.
    const TextLayout layout = LayOut(Request(std::string("a\xE4\xBD", 3) + "b"));
    ASSERT_EQ(layout.characters.size(), 4u);
    EXPECT_EQ(layout.characters[1].codePoint, U'\uFFFD');
}

struct LoadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The start of the message, which includes the name the bytes were loaded under.
    const char* error;
};

TEST(FontFace, RefusesBytesThatAreNoFontWithAReason) {
    // The third row is one byte above the limit: 67108864 bytes are 64 MiB.
    const std::vector<LoadCase> cases = {
        {"empty", {}, "font empty: no bytes"},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}, "font garbage: not readable"},
        {"oversized", std::vector<std::uint8_t>(kMaxFontBytes + 1), "font oversized: 67108865 bytes, more than the limit"},
    };
    for (const LoadCase& c : cases) {
        std::string error;
        EXPECT_EQ(FontFace::FromBytes(c.name, c.bytes, 0, &error), nullptr) << c.name;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    EXPECT_EQ(FontFace::FromFile("no/such/font.ttf", 0, &error), nullptr);
    EXPECT_EQ(error, "font file no/such/font.ttf: cannot be opened");
}

TEST(FontFace, ReadsAFaceOfACollectionAndRefusesOneOutOfRange) {
    CITADEL_REQUIRE_FONTS();
    std::string error;
    // A collection file holds several faces, and the index picks one; index 0 of this file is the
    // face the layout tests use.
    auto mono = FontFace::FromFile(testing::kCjkFontPath, 1, &error);
    ASSERT_NE(mono, nullptr) << error;
    EXPECT_EQ(mono->familyName(), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(FontFace::FromFile(testing::kCjkFontPath, 9, &error), nullptr);
    EXPECT_NE(error.find("not readable"), std::string::npos) << error;
}

class FontLibraryTest : public ::testing::Test {
protected:
    // The library is one instance shared by the whole program, so folders and fonts added by a
    // test are cleared before the next.
    void TearDown() override { FontLibrary::Instance().Clear(); }
    FontLibrary& library = FontLibrary::Instance();
};

TEST_F(FontLibraryTest, FindsFontsByNameInItsFoldersAndChainsTheFallback) {
    CITADEL_REQUIRE_FONTS();
    library.AddSearchFolder("/usr/share/fonts/truetype/dejavu");
    library.AddSearchFolder("/usr/share/fonts/truetype/wqy");
    // An empty name asks for the default chain, and an unknown name below gets the same one, so a
    // label with a wrong font name still prints.
    const auto chain = library.ChainFor("");
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->familyName(), "DejaVu Sans");
    EXPECT_EQ(chain[1]->familyName(), "WenQuanYi Micro Hei");
    // Compares pointers, so both lookups have to return the same loaded face and not a second
    // copy.
    EXPECT_EQ(library.Find("DejaVuSans"), chain[0]);
    EXPECT_EQ(library.ChainFor("NoSuchFont"), chain);
}

TEST_F(FontLibraryTest, NamesThatArePathsNeverReachTheFileSystem) {
    library.AddSearchFolder("/usr/share/fonts/truetype/wqy");
    // The first two point to a real font file where the fonts are installed, so it is the form of
    // the name that gets them refused.
    for (const char* name : {"../dejavu/DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans", ".hidden"}) {
        EXPECT_EQ(library.Find(name), nullptr) << name;
        EXPECT_NE(library.LastError(name).find("not a plain file name"), std::string::npos) << name;
    }
    // A plain name without a matching file fails with a message of its own, which tells a missing
    // font from a refused name.
    EXPECT_EQ(library.Find("NoSuchFont"), nullptr);
    EXPECT_NE(library.LastError("NoSuchFont").find("no font file NoSuchFont"), std::string::npos);
}

}  // namespace
}  // namespace citadel::text
