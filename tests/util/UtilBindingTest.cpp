// The word-filter entry points as scripts call them.
#include <gtest/gtest.h>

#include "platform/lua/LuaFixture.h"
#include "util/Util.h"
#include "util/detail/Bindings.h"
#include "WordFilterState.h"

namespace {

class UtilBinding : public citadel::testing::LuaTest {
protected:
    // Binds the Util table directly, without going through the binding registry.
    UtilBinding() { citadel::util::Bind_Util(state); }
    // The word lists are static, so they are emptied for the next test.
    ~UtilBinding() override { citadel::testing::ResetWordFilters(); }
};

}  // namespace

TEST_F(UtilBinding, ScriptsMaskAndTestTextsWithDefaultAndGivenIndexes) {
    // The first two calls must come before the list is loaded: without one, a text passes
    // unchanged and nothing is forbidden. The list holds one word per line, here split by CR LF.
    Run(R"(
        before = Util.ReplaceSensitiveString("a bad word")
        forbidBefore = Util.IsStringForbid("spam", 3)
        ok = Util.InitSensitiveString("bad\r\nbad word")
        after = Util.ReplaceSensitiveString("a bad word")
        init = Util.IsSensitiveConfigInit()
        forbidInit = Util.IsForbidConfigInit(0)
    )");
    EXPECT_EQ(Eval<std::string>("before"), "a bad word");
    EXPECT_FALSE(Eval<bool>("forbidBefore"));
    EXPECT_TRUE(Eval<bool>("ok"));
    // Both entries match at the same place, and the shorter one wins: "bad" becomes three stars
    // and "word" stays.
    EXPECT_EQ(Eval<std::string>("after"), "a *** word");
    EXPECT_TRUE(Eval<bool>("init"));
    // Loading the sensitive words does not set up a forbidden list; the two are kept apart.
    EXPECT_FALSE(Eval<bool>("forbidInit"));
}

TEST_F(UtilBinding, AForbiddenListRequestedFromAScriptTakesTheNextIndex) {
    // Port 9 on loopback refuses; only the index rule is looked at here.
    Run(R"(Util.ReqForbidConfig("http://127.0.0.1:9/forbid.txt", 5))");
    // Index 5 on an empty list adds a single entry, leaving no gap of unused ones before it.
    EXPECT_EQ(Util::forbidList.size(), 1u);
    Run(R"(Util.ReqForbidConfig("http://127.0.0.1:9/forbid.txt"))");
    // With the index left out, the list still has one entry.
    EXPECT_EQ(Util::forbidList.size(), 1u);
    // Nil is not taken as an empty text but stops at the argument check.
    EXPECT_EQ(ErrorOf("Util.IsStringForbid(nil)"),
              "test:1: bad argument #1 to 'IsStringForbid' (string expected, got nil)");
}
