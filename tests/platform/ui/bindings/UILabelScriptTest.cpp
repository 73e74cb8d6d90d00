// Labels as scripts reach them, through the real binder and real Lua.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/text/FontLibrary.h"
#include "platform/text/TestFonts.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/bindings/ScriptBindings.h"

namespace {

// The order in the constructor matters. Bindings left by an earlier test are cleared and the
// engine's and toolkit's are registered before BindAll puts them into this Lua state. The baseline
// reference count is taken last, so references made by binding are already part of it.
class UILabelScriptTest : public citadel::testing::LuaTest {
protected:
    UILabelScriptTest() {
        citadel::engine::ResetEngine();
        citadel::lua::LuaBindings::Clear();
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
        auto& fonts = citadel::text::FontLibrary::Instance();
        fonts.AddSearchFolder("/usr/share/fonts/truetype/dejavu");
        fonts.AddSearchFolder("/usr/share/fonts/truetype/wqy");
    }
    // breakAtSpaces is a static that the script below switches off, so it is put back to true
    // here. Otherwise labels laid out by later tests in the same process would break inside words.
    ~UILabelScriptTest() override {
        citadel::lua::LuaBindings::Clear();
        citadel::text::FontLibrary::Instance().Clear();
        citadel::uikit::UILabel::breakAtSpaces = true;
        citadel::engine::ResetEngine();
    }
};

}  // namespace

TEST_F(UILabelScriptTest, AScriptSetsALabelUpAndReadsWhatFits) {
    CITADEL_REQUIRE_FONTS();
    // Names without "local" are Lua globals, which is how Eval reads them after the chunk ends.
    // The second read of processedText follows a change to the static alone, with no setter or
    // Relayout call on the label between, so the text must be worked out anew.
    Run(R"(
        local label = GameObject.New("Title"):AddComponent("UILabel")
        label.text = "He Hello 你好"
        label.fontSize = 20
        label.width = 60
        label.height = 100
        label.overflowMethod = UILabel.Overflow.ClampContent
        label.alignment = UILabel.Alignment.Left
        label.spacingX = 0
        label.maxLineCount = 2
        first = label.processedText
        UILabel.breakAtSpaces = false
        second = label.processedText
        local size = label.printedSize
        height = size.y
        label.overflowMethod = UILabel.Overflow.ResizeFreely
        label.maxLineCount = 0
        label:Relayout()
        width = label.width
        shrunk = label.finalFontSize
    )");
    // At 20 pixels "Hello" is about 51 wide, and "He " before it about 34, so the word moves whole
    // to line two. The ideographs would need a third line, which maxLineCount cuts.
    EXPECT_EQ(Eval<std::string>("first"), "He\nHello");
    // Without word breaks "He H" takes about 49 of the 60 pixels and the next "e" would reach 61,
    // so the line ends inside the word.
    EXPECT_EQ(Eval<std::string>("second"), "He H\nello");
    // Two lines of 20 pixels each, not the label's height of 100.
    EXPECT_EQ(Eval<int>("height"), 40);
    // "He Hello 你好" on one line: 1540+1260+651+1540+1260+569*2+1253+651
    // units of 2048 at 20 pixels, then two ideographs of 20.
    EXPECT_EQ(Eval<int>("width"), 131);
    EXPECT_EQ(Eval<int>("shrunk"), 20);
}

TEST_F(UILabelScriptTest, EnumsAndEffectsReadBackAsSet) {
    Run(R"(
        local label = GameObject.New("L"):AddComponent("UILabel")
        label.effectStyle = UILabel.Effect.Outline
        label.effectColor = Color(0, 0, 1, 1)
        label.supportEncoding = false
        label.textOverwritten = true
        style = label.effectStyle == UILabel.Effect.Outline
        blue = label.effectColor.b
        encoding = label.supportEncoding
        overwritten = label.textOverwritten
    )");
    EXPECT_TRUE(Eval<bool>("style"));
    EXPECT_EQ(Eval<double>("blue"), 1.0);
    EXPECT_FALSE(Eval<bool>("encoding"));
    EXPECT_TRUE(Eval<bool>("overwritten"));
}
