// The per-language text record as scripts use it.
#include <gtest/gtest.h>

#include "localization/LocalizeMgr.h"
#include "localization/ScriptBindings.h"
#include "platform/lua/LuaFixture.h"

namespace {

// Adds only the Translation binding to the fixture's Lua state. LocalizeMgr is static, so it is
// reset on both sides to keep its state from crossing between tests.
class TranslationTest : public citadel::testing::LuaTest {
protected:
    TranslationTest() {
        GameFramework::LocalizeMgr::ResetForTests();
        citadel::localization::Bind_Translation(state);
    }
    ~TranslationTest() override { GameFramework::LocalizeMgr::ResetForTests(); }
};

TEST_F(TranslationTest, ScriptsReadAndWriteTheTextOfEachListedLanguage) {
    // The globals set here are read back below. SetValueByString drops the unlisted XX silently,
    // which the count of 6 confirms.
    Run(R"(
        local T = GameFramework.Translation
        local all = T()
        all.EN = "OK"
        all["TH"] = "ok, th"
        all:SetValueByString("XX", "ignored")
        en, th, vn = all.EN, all["TH"], all.VN
        count = 0
        for _ in pairs(all.translations) do count = count + 1 end
        local some = T({"EN", "CN"})
        some:SetValueByString("CN", "text")
        cn, someTh = some.CN, some.TH
        someCount = 0
        for _ in pairs(some.translations) do someCount = someCount + 1 end
    )");
    EXPECT_EQ(Eval<std::string>("en"), "OK");
    EXPECT_EQ(Eval<std::string>("th"), "ok, th");
    EXPECT_EQ(Eval<std::string>("vn"), "");
    EXPECT_EQ(Eval<int>("count"), 6);  // every language of the list, none added
    EXPECT_EQ(Eval<std::string>("cn"), "text");
    // TH is a listed language but not part of this two-language record, so it reads as empty
    // instead of raising an error.
    EXPECT_EQ(Eval<std::string>("someTh"), "");
    EXPECT_EQ(Eval<int>("someCount"), 2);
    // Field access is stricter than SetValueByString: an unlisted name raises an error on writing
    // and on reading.
    EXPECT_EQ(ErrorOf("local t = GameFramework.Translation(); t.XX = 'a'"), "test:1: Invalid language");
    EXPECT_EQ(ErrorOf("local t = GameFramework.Translation(); local x = t.de"), "test:1: Invalid language");
}

}  // namespace
