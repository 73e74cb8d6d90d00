// The recent-error history: which lines count, where the stack text comes
// from, repeats, and the restart every ninth entry.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/reporting/ErrorHistory.h"

namespace {

using citadel::diagnostics::ErrorHistory;
using citadel::engine::LogKind;
using Rule = ErrorHistory::TracebackRule;

// The text after "stack traceback:\n" in kLuaError is exactly kTraceback, so a test can tell by
// comparison whether stack text was cut out of the message or taken from the engine.
const std::string kLuaError = "Game/Unit.lua:12: attempt to index nil\nstack traceback:\n\t[C]: in ?\n\tUnit.lua:12";
const std::string kTraceback = "\t[C]: in ?\n\tUnit.lua:12";

TEST(ErrorHistory, TakesTheLuaTracebackAsStackTextUnderEachOwnersRule) {
    struct Case {
        Rule rule;
        std::string engineStack;
        std::string expectedStack;
    };
    const Case cases[] = {
        {Rule::WhenEngineStackGiven, "engine stack", kTraceback},
        {Rule::WhenEngineStackEmpty, "", kTraceback},
        {Rule::WhenEngineStackEmpty, "engine stack", "engine stack"},
    };
    for (const Case& c : cases) {
        ErrorHistory history(c.rule);
        const auto entry = history.Record(kLuaError, c.engineStack, LogKind::Error);
        ASSERT_TRUE(entry);
        // The message goes in whole, its own traceback included, so where the rule picks the Lua
        // traceback, that text appears twice in the entry.
        EXPECT_EQ(*entry, kLuaError + c.expectedStack + "\n");
        EXPECT_EQ(history.lastError(), c.expectedStack);
    }
}

TEST(ErrorHistory, KeepsErrorsAndExceptionsOnlyAndSkipsAnImmediateRepeat) {
    ErrorHistory history(Rule::WhenEngineStackGiven);
    EXPECT_FALSE(history.Record(kLuaError, "", LogKind::Error))
        << "no engine stack: the stack text is empty, the same as the last one before any error";
    EXPECT_FALSE(history.Record("note", "s0", LogKind::Log));
    EXPECT_FALSE(history.Record("careful", "s0", LogKind::Warning));
    EXPECT_FALSE(history.Record("assert", "s0", LogKind::Assert));
    // Repeats are judged by stack text, which starts out empty. That is why "first" with "s1" is
    // accepted here, refused right after, and accepted again once "s2" has come between.
    EXPECT_TRUE(history.Record("first", "s1", LogKind::Error));
    EXPECT_FALSE(history.Record("first", "s1", LogKind::Error)) << "the error just recorded";
    EXPECT_TRUE(history.Record("second", "s2", LogKind::Exception));
    EXPECT_TRUE(history.Record("first", "s1", LogKind::Error)) << "again after another error";
    EXPECT_EQ(history.text(), "firsts1\nseconds2\nfirsts1\n");
    history.ClearText();
    EXPECT_EQ(history.text(), "");
    EXPECT_FALSE(history.Record("first", "s1", LogKind::Error)) << "clearing keeps the last stack text";
}

TEST(ErrorHistory, TheNinthErrorRestartsTheHistoryWithThePreviousStackText) {
    ErrorHistory history(Rule::WhenEngineStackGiven);
    for (int i = 1; i <= 9; ++i) history.Record("e" + std::to_string(i), "s" + std::to_string(i), LogKind::Error);
    // Entries one to eight pile up normally. The ninth drops them and leaves its own "e9s9\n"
    // followed by "s8", the bare stack text of entry eight without message or newline, and the
    // count returns to 0.
    EXPECT_EQ(history.text(), "e9s9\ns8");
    EXPECT_EQ(history.errorNum(), 0);
    history.Record("e10", "s10", LogKind::Error);
    // New entries go in front of the older text, so "e10s10\n" precedes what the restart left.
    EXPECT_EQ(history.text(), "e10s10\ne9s9\ns8");
}

}  // namespace
