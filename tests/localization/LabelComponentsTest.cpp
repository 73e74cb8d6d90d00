// UILocalize and LcLabel on real labels, driven by real scripts and frames;
// the label table's duplicate names.
#include <gtest/gtest.h>

#include "diagnostics/Logger.h"
#include "localization/LcLabel.h"
#include "localization/LocalizeMgr.h"
#include "localization/ScriptBindings.h"
#include "localization/UILocalize.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"
#include "platform/ui/TextDictionary.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/bindings/ScriptBindings.h"

namespace {

using citadel::engine::GameObject;
using citadel::uikit::TextDictionary;
using citadel::uikit::UILabel;
using GameFramework::LcData;
using GameFramework::LcLabel;
using GameFramework::UILocalize;

// Gives each test a Lua state with the engine, UI and localization bindings, a small text table
// and a frame driver. Labels can then be changed from C++ or from scripts, and the outcome read
// from the label or the log.
class LabelComponentsTest : public citadel::testing::LuaTest {
protected:
    LabelComponentsTest() {
        citadel::lua::LuaBindings::Clear();
        citadel::engine::RegisterEngineBindings();
        citadel::uikit::RegisterUIBindings();
        citadel::localization::RegisterLocalizationBindings();
        // Binds what has been registered up to this point, so the registrations must come first.
        // The reference count is taken later and thus includes whatever binding itself holds.
        citadel::lua::LuaBindings::BindAll(state);
        GameFramework::LocalizeMgr::ResetForTests();
        TextDictionary::Clear();
        // The first column is the key. One key is an identifier and the other is the Chinese
        // source text itself, so both ways of finding a translation can be tried.
        TextDictionary::LoadTable("KEY,EN,TH\nGREETING,Hello[ASCII=10]World,Sawasdee\n\u786e\u5b9a,OK,\n");
        baseline = state.ReferenceCount();
        // "LcLabel Awake" is a debug line, which release builds filter by default.
        Logger::level.store(Logger::DEBUG);
    }
    ~LabelComponentsTest() override {
        Logger::level.store(savedLevel);
        citadel::engine::ResetEngine();
        TextDictionary::Clear();
        citadel::lua::LuaBindings::Clear();
    }

    // Member initializers run before the constructor's body, so this holds the level from before
    // the body switches to DEBUG, although it is declared further down.
    const int savedLevel = Logger::level.load();

    UILabel& Label(const char* name, const char* text) {
        auto* label = GameObject::Create(name)->AddComponent<UILabel>();
        label->SetText(text);
        return *label;
    }

    citadel::engine::FrameDriver driver;
};

TEST_F(LabelComponentsTest, ALabelIsLocalizedWhenItStartsAndOnceOnly) {
    UILabel& keyed = Label("Title", "placeholder");
    UILabel& byText = Label("Ok", "\u786e\u5b9a");
    Run(R"(
        local a = GameObject.Find("Title"):AddComponent("UILocalize")
        a.key = "GREETING"
        GameObject.Find("Ok"):AddComponent("UILocalize")
    )");
    // Adding the component changes nothing yet; the text is replaced in the first frame, which
    // gives the script time to set the key.
    EXPECT_EQ(keyed.text(), "placeholder") << "nothing before the first frame";
    driver.RunFrame(0.02f);
    // The table's [ASCII=10] marker has become a real line feed.
    EXPECT_EQ(keyed.text(), "Hello\nWorld");
    EXPECT_TRUE(keyed.textOverwritten());
    EXPECT_EQ(byText.text(), "OK") << "the label's own text is the key";

    TextDictionary::Set("GREETING", "Changed");
    // Switching the object off and on enables the component again. The overwritten flag is still
    // set, so the changed dictionary entry is not picked up; ReloadLabel below applies it
    // regardless of the flag.
    keyed.gameObject()->SetActive(false);
    keyed.gameObject()->SetActive(true);
    EXPECT_EQ(keyed.text(), "Hello\nWorld") << "a localized label keeps its text";
    Run("GameObject.Find('Title'):GetComponent('UILocalize'):ReloadLabel()");
    EXPECT_EQ(keyed.text(), "Changed");
}

TEST_F(LabelComponentsTest, ALabelEnabledAgainIsLocalizedWhenItsFlagWasCleared) {
    UILabel& label = Label("Title", "GREETING");
    // No key is set, so the label's text "GREETING" serves as the key.
    label.gameObject()->AddComponent<UILocalize>();
    driver.RunFrame(0.02f);
    TextDictionary::SetLanguage("TH");
    // By now the label shows the English text, which is no key in the table. Getting the Thai text
    // below therefore requires that the component remembered the key from its first pass.
    label.SetTextOverwritten(false);
    label.gameObject()->SetActive(false);
    // Enabling is enough once the flag is cleared; no further frame is run.
    label.gameObject()->SetActive(true);
    EXPECT_EQ(label.text(), "Sawasdee");
}

TEST_F(LabelComponentsTest, ChineseTextIsToldAndOnlyUnlocalizedLabelsQualify) {
    struct Case {
        const char* text;
        bool chinese;
    } cases[] = {{"", false}, {"OK", false}, {"\u4e00", true}, {"\u9fef", true}, {"\u9ff0", false},
                 {"a\u786e", true}, {"\xe4\xb8", false}, {"\u3042", false}};
    for (const Case& c : cases) EXPECT_EQ(UILocalize::CheckLabelIncludeChinese(c.text), c.chinese) << c.text;
    UILabel& label = Label("Cn", "\u786e\u5b9a");
    EXPECT_TRUE(UILocalize::CheckCanAddLocalizeToLabel(&label, true));
    label.gameObject()->AddComponent<UILocalize>();
    // The same label qualified a moment ago; having a UILocalize on it is what rules it out now.
    EXPECT_FALSE(UILocalize::CheckCanAddLocalizeToLabel(&label, false));
    // Only the exact spelling [ASCII=10] is turned into a line feed. The variant in lower case
    // with spaces stays as it is.
    EXPECT_EQ(Eval<std::string>("GameFramework.UILocalize.RestoreLF('A[ascii = 10]B[ASCII=10]C')"), "A[ascii = 10]B\nC");
    EXPECT_EQ(Eval<std::string>("GameFramework.UILocalize.LocKeyFormtStr"), "[LOC]{0}");
}

TEST_F(LabelComponentsTest, LcLabelAppliesTheCurrentLanguagesLayoutAndKeepsTheFirstOfATwiceListedOne) {
    GameObject* go = GameObject::Create("Caption");
    // The object stays inactive while the components are filled in, so LcLabel wakes only at
    // SetActive(true) and finds its data complete.
    go->SetActive(false);
    auto& label = *go->AddComponent<UILabel>();
    auto& lc = *go->AddComponent<LcLabel>();
    LcData th;
    th.language = "TH";
    th.fontSize = 30;
    LcData en;
    en.language = "EN";
    en.fontSize = 22;
    en.position = {10, 20, 0};
    en.size = {180.7f, 40.2f};
    en.spacing = {2.9f, 1.5f};
    en.depth = 4;
    en.pivot = citadel::uikit::UIPivot::Left;
    en.alignment = UILabel::Alignment::Right;
    LcData enAgain = en;
    // Differs from the first EN entry in font size alone, so the 22 checked below tells which of
    // the two was applied.
    enAgain.fontSize = 99;
    lc.selectLangs = {"TH", "EN"};
    lc.selectDatas = {th, en, enAgain};
    // A component left at its default index applies no layout, so this has to be set for the test
    // to see one.
    lc.lastShowIndex = 0;
    go->SetActive(true);
    // The index is the zero-based place of EN in selectLangs, where TH comes first.
    EXPECT_EQ(lc.langIndex, 1);
    EXPECT_EQ(label.fontSize(), 22);
    // Fractions are cut off, not rounded: 180.7 gives 180, and the spacing of 2.9 gives 2.
    EXPECT_EQ(label.width(), 180);
    EXPECT_EQ(label.height(), 40);
    EXPECT_EQ(label.spacingX(), 2);
    EXPECT_EQ(label.spacingY(), 1);
    EXPECT_EQ(label.depth(), 4);
    EXPECT_EQ(label.pivot(), citadel::uikit::UIPivot::Left);
    EXPECT_EQ(label.alignment(), UILabel::Alignment::Right);
    EXPECT_EQ(go->transform()->localPosition(), citadel::engine::Vector3(10, 20, 0));
    // CN has an entry without being in selectLangs, and the repeated EN adds none.
    EXPECT_EQ(lc.dataDic.size(), 3u) << "CN, TH, EN";
    EXPECT_TRUE(log.Contains("language EN is listed twice"));
    EXPECT_TRUE(log.Contains("LcLabel Awake EN"));
}

TEST_F(LabelComponentsTest, ScriptsAuthorLayoutsThatApplyWhenTheLabelWakes) {
    // The script follows the same order as the C++ test: deactivate, add, fill in, activate. It
    // reads the results straight after activation, so the layout must be applied during that call
    // and not in a later frame.
    Run(R"(
        local go = GameObject.New("Caption")
        go:SetActive(false)
        go:AddComponent("UILabel")
        local lc = go:AddComponent("LcLabel")
        local en = GameFramework.LcData()
        en.language = "EN"
        en.fontSize = 26
        en.scale = Vector3(2, 2, 2)
        lc.selectLangs = {"EN"}
        lc.selectDatas = {en}
        lc.lastShowIndex = 0
        go:SetActive(true)
        size = go:GetComponent("UILabel").fontSize
        index = lc.langIndex
    )");
    EXPECT_EQ(Eval<int>("size"), 26);
    // Still zero-based when read from a script, although Lua's own lists start at 1.
    EXPECT_EQ(Eval<int>("index"), 0);
    EXPECT_EQ(GameObject::Find("Caption")->transform()->localScale(), citadel::engine::Vector3(2, 2, 2));
}

TEST_F(LabelComponentsTest, LcLabelFallsBackToTheSourceLayoutAndSleepsWithoutAShownIndex) {
    GameObject* go = GameObject::Create("Caption");
    go->SetActive(false);
    auto& label = *go->AddComponent<UILabel>();
    auto& lc = *go->AddComponent<LcLabel>();
    lc.oldData.fontSize = 18;
    // No languages are listed at all, so this index points at no entry. It only marks the
    // component as shown, and oldData supplies the layout, with langIndex ending at 0.
    lc.lastShowIndex = 2;
    go->SetActive(true);
    EXPECT_EQ(lc.langIndex, 0);
    EXPECT_EQ(label.fontSize(), 18);

    GameObject* idle = GameObject::Create("Idle");
    auto& untouched = *idle->AddComponent<UILabel>();
    untouched.SetFontSize(12);
    // lastShowIndex keeps its default here, so the font size of 12 must not be replaced by one
    // from the component's own data.
    idle->AddComponent<LcLabel>();
    EXPECT_EQ(untouched.fontSize(), 12);
}

TEST_F(LabelComponentsTest, ALanguageListedTwiceInTheLabelTableKeepsTheFirstAndTheRestLoads) {
    // Repeats a name on both levels: EN inside the first "a", and "a" itself at the end. The entry
    // "b" stands between them to show that reading goes on after a repeat.
    const auto table = GameFramework::LocalizeMgr::ReadJson(
        R"({"a": {"EN": "first", "TH": "t", "EN": "second"}, "b": {"EN": "B"}, "a": {"EN": "third"}})");
    ASSERT_EQ(table.size(), 2u);
    // The later "a" is dropped whole and not merged, so neither "second" nor "third" replaces the
    // first text.
    EXPECT_EQ(table.at("a").at("EN"), "first");
    EXPECT_EQ(table.at("a").at("TH"), "t");
    EXPECT_EQ(table.at("b").at("EN"), "B");
    EXPECT_TRUE(log.Contains("label table: \"EN\" is listed twice; the first is kept"));
    EXPECT_TRUE(log.Contains("label table: \"a\" is listed twice; the first is kept"));
}

}  // namespace
