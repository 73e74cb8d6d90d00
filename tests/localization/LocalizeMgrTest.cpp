/*
 * Drives LocalizeMgr's path rewriting, label lookup, language switching, escape helpers and JSON
 * parsing against a temporary folder tree. The managers under test keep static state, so the
 * fixture resets them around each test and points the data, package and settings paths into its
 * own TempDir. The order inside a test matters: first declare what the package ships, then choose
 * a language, and only then query, because choosing the language is also what loads the label
 * table.
 */
#include <gtest/gtest.h>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleCfg.h"
#include "assets/BundleLoader.h"
#include "assets/BundleManager.h"
#include "localization/LocalizeMgr.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/Application.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using citadel::engine::SettingsStore;

class LocalizeMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        citadel::engine::ClaimMainThread();
        citadel::engine::Application::SetPersistentFolder(dir / "data");
        citadel::engine::Application::SetStreamingFolder(dir / "pkg");
        SettingsStore::SetDefaultPath(dir / "settings.db");
        AssetConst::ResetForTests();
        BundleCfg::ResetForTests();
        BundleManager::ResetForTests();
        LocalizeMgr::ResetForTests();
        // An instance left behind by an earlier test goes first, so that each test starts with a
        // fresh AssetManager.
        AssetManager::DestroyInstance();
        AssetManager::CreateInstance(false);
        BundleCfg::Init(1);
        // The tests fill the streaming map themselves through Ship, so the flag is set by hand
        // instead of by loading a list.
        BundleCfg::_IsStreamingFileInit = true;
    }
    // Undoes the manager setup in reverse: AssetManager first, AssetConst last.
    void TearDown() override {
        AssetManager::DestroyInstance();
        LocalizeMgr::ResetForTests();
        BundleManager::ResetForTests();
        BundleCfg::ResetForTests();
        AssetConst::ResetForTests();
        citadel::engine::Application::Reset();
    }

    // Registers a bundle by name only and writes no file, which is enough for path lookups. The
    // tests pass names in lower case.
    void Ship(const std::string& bundlePath) { BundleCfg::SetStreamingBundle(bundlePath, true); }

    // Label loading reads real contents, so unlike Ship this builds a bundle file on disk and then
    // registers it. Call it before UseLanguage, which triggers the load.
    void ShipLabelTable(const std::string& json) {
        citadel::bundle::RespakBuilder builder("localization/localization");
        builder.Add("localization", "txt", "");
        builder.Add("labellocalization", "json", json);
        dir.Write("pkg/and/localization/localization.respak", builder.Build());
        Ship("localization/localization");
    }

    // Goes through the stored setting and InitCurrLocalize rather than SetCurLocalize, so a test
    // can pick a starting language that SetCurLocalize would refuse as already current.
    void UseLanguage(const std::string& language) {
        SettingsStore::Default().SetString("LanguageKeyEN", language);
        LocalizeMgr::InitCurrLocalize();
    }

    citadel::testing::TempDir dir;
};

// A path without a language folder gains one only if the plain bundle is not shipped: "UI/Main"
// becomes "UI/lang_en/Main" when just the EN bundle exists, but stays when both do. Lookups use
// lower-case names while the result keeps the caller's case.
TEST_F(LocalizeMgrTest, PathRewriteTable) {
    struct Case {
        const char* language;
        const char* path;
        std::vector<std::string> shipped;
        const char* expected;
    };
    const Case cases[] = {
        {"EN", "Effect/lang_cn/Hit_cn", {"effect/lang_en/hit_en"}, "Effect/lang_en/Hit_EN"},
        {"EN", "Effect/lang_cn/Hit_cn", {}, "Effect/lang_cn/Hit_cn"},
        {"EN", "UI/Main", {"ui/lang_en/main"}, "UI/lang_en/Main"},
        {"EN", "UI/Main", {"ui/main", "ui/lang_en/main"}, "UI/Main"},
        {"TH", "UI/Main", {"ui/lang_th/main"}, "UI/lang_th/Main"},
        {"EN", "Main", {"main"}, "Main"},
        {"CN", "UI/lang_th/Main", {"ui/lang_th/main"}, "UI/lang_th/Main"},
        {"EN", "UI/Lang_TH/Main", {}, "UI/Lang_TH/Main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.path);
        // Without this, the EN bundle shipped by the first row would still be there for the
        // second, which expects no rewrite.
        BundleCfg::_StreamingBundleMap.clear();
        for (const auto& shipped : c.shipped) Ship(shipped);
        UseLanguage(c.language);
        EXPECT_EQ(LocalizeMgr::GetLocalizePath(c.path), c.expected);
    }
}

TEST_F(LocalizeMgrTest, ChineseLeavesLanguageFoldersAlone) {
    UseLanguage("CN");
    EXPECT_EQ(LocalizeMgr::TransToCurLocalizePath("ui/lang_th/main"), "ui/lang_th/main");
    EXPECT_FALSE(LocalizeMgr::IsTranslation);
    UseLanguage("TH");
    // The folder and the suffix are both swapped here although nothing is shipped, so this call
    // does not depend on the bundle map.
    EXPECT_EQ(LocalizeMgr::TransToCurLocalizePath("ui/lang_en/main_cn"), "ui/lang_th/main_TH");
    EXPECT_EQ(LocalizeMgr::LocalizeFolder(), "/lang_th/");
}

TEST_F(LocalizeMgrTest, LoadersAskForTheLanguageBundle) {
    Ship("ui/lang_en/main");
    UseLanguage("EN");
    // The loader's answer combines the language rewrite with lower-casing, so callers of the
    // loader need not ask LocalizeMgr first.
    EXPECT_EQ(BundleLoader::ResPathToBundlePath("UI/Main"), "ui/lang_en/main");
}

TEST_F(LocalizeMgrTest, LabelTableTranslatesTheCurrentLanguage) {
    ShipLabelTable(R"({"确定": {"EN": "OK", "TH": "ตกลง"}, "取消": {"EN": "Cancel"}, "a\nb": {"TH": "x"}})");
    UseLanguage("TH");
    EXPECT_EQ(LocalizeMgr::GetTranslation("确定"), "ตกลง");
    // This label has an EN text but no TH one, so the original comes back.
    EXPECT_EQ(LocalizeMgr::GetTranslation("取消"), "取消");
    // The table key holds a lone LF; the CR in the request is ignored for the lookup.
    EXPECT_EQ(LocalizeMgr::GetTranslation("a\r\nb"), "x");
    EXPECT_TRUE(LocalizeMgr::IsContainKey("确定"));
    LocalizeMgr::SetTranslation("确定", "ok!");
    EXPECT_EQ(LocalizeMgr::GetTranslation("确定"), "ok!");
    citadel::testing::LogCapture log;
    // Only labels already in the table can be overridden; an unknown one is logged and not added.
    LocalizeMgr::SetTranslation("none", "x");
    EXPECT_TRUE(log.Contains("Error! SetTranslation originalStr isn't find!! originalStr=none, translation=x"));
    EXPECT_FALSE(LocalizeMgr::IsContainKey("none"));
}

TEST_F(LocalizeMgrTest, MissingLabelTableIsLoggedAndTextsStayAsTheyAre) {
    // The capture must exist before UseLanguage, since the failed load is logged during that call.
    citadel::testing::LogCapture log;
    UseLanguage("EN");
    EXPECT_TRUE(log.Contains("Localization/localization LabelLocalization file load Failed!"));
    EXPECT_EQ(LocalizeMgr::GetTranslation("确定"), "确定");
}

TEST_F(LocalizeMgrTest, LanguageChangesPersistAndNotify) {
    UseLanguage("TH");
    std::string told;
    LocalizeMgr::SetChangeLanguageCallback([&told](std::string language) { told = language; });
    EXPECT_TRUE(LocalizeMgr::TextEastern);
    EXPECT_TRUE(LocalizeMgr::TextReduceLastWidth);
    LocalizeMgr::SetCurLocalize("EN");
    EXPECT_EQ(told, "EN");
    EXPECT_EQ(LocalizeMgr::CurLocalize(), "EN");
    EXPECT_EQ(SettingsStore::Default().GetString("LanguageKeyEN"), "EN");
    EXPECT_TRUE(LocalizeMgr::TextEastern);  // EN has no entry: the switches stay
    EXPECT_TRUE(LocalizeMgr::TextReduceLastWidth);

    citadel::testing::LogCapture log;
    // Clears the "EN" from the accepted change, so that any later notification would show.
    told.clear();
    LocalizeMgr::SetCurLocalize("JP");
    // EN was accepted a moment ago, yet asking for the current language again is refused with the
    // same message as the unlisted JP.
    LocalizeMgr::SetCurLocalize("EN");
    EXPECT_TRUE(log.Contains("Language List don't contain key JP"));
    EXPECT_TRUE(log.Contains("Language List don't contain key EN"));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(LocalizeMgr::CurLocalize(), "EN");
}

TEST_F(LocalizeMgrTest, EscapeForms) {
    // CR LF collapses into a single code 10; the CR leaves no trace.
    EXPECT_EQ(LocalizeMgr::ReplaceLF("a\r\nb\"c"), "a[ASCII=10]b[ASCII=34]c");
    EXPECT_EQ(LocalizeMgr::RestoreLF("A[ascii = 10]B[ASCII=34]"), "A\nB\"");
    // RestoreLF yields the real characters, RestoreLF2 their backslash-escaped forms. Both accept
    // any case of the tag and spaces around the equals sign.
    EXPECT_EQ(LocalizeMgr::RestoreLF2("A[ASCII = 10]B[ascii=34]"), "A\\nB\\\"");
    EXPECT_EQ(LocalizeMgr::GetSpriteAtlasPath("icons"), "WidgetAtlas/Lang_CN/icons");
}

TEST_F(LocalizeMgrTest, MalformedJsonFails) {
    EXPECT_THROW(LocalizeMgr::ReadJson("{"), citadel::ScriptError);
    EXPECT_THROW(LocalizeMgr::ReadJson("[]"), citadel::ScriptError);
    // Well-formed JSON still fails when a translation is not a string, just as a root that is not
    // an object does.
    EXPECT_THROW(LocalizeMgr::ReadJson(R"({"a": {"EN": 1}})"), citadel::ScriptError);
    EXPECT_THROW(LocalizeMgr::ReadJsonByFile(dir / "none.json"), citadel::ScriptError);
    EXPECT_EQ(LocalizeMgr::ReadJsonByByte(R"({"a": {"EN": "b"}})").at("a").at("EN"), "b");
}

}  // namespace
}  // namespace GameFramework
