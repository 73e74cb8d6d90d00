/*
 * Checks which log calls pass the static threshold and what the written lines look like. Each test
 * sets the level, makes calls while a LogCapture collects the output, and then inspects the
 * captured lines. The level is shared by the whole process, so every test holds a guard that puts
 * it back.
 */
#include <gtest/gtest.h>

#include <regex>

#include "diagnostics/Logger.h"
#include "support/LogCapture.h"

using citadel::engine::LogKind;
using citadel::testing::LogCapture;

namespace {
// Restores the level in its destructor, so it also happens when an ASSERT leaves the test early.
struct LevelGuard {
    int saved = Logger::level.load();
    ~LevelGuard() { Logger::level.store(saved); }
};
}  // namespace

TEST(Logger, WritesOnlyAtOrBelowTheThreshold) {
    LevelGuard guard;
    struct Case { int level; bool fatal, error, warning, log; } cases[] = {
        {Logger::OFF, false, false, false, false},
        {Logger::FATAL, true, false, false, false},
        {Logger::ERROR, true, true, false, false},
        {Logger::INFO, true, true, true, false},
        {Logger::DEBUG, true, true, true, true},
    };
    for (const auto& c : cases) {
        // A new capture for each level keeps lines written at an earlier one from counting.
        LogCapture capture;
        Logger::level = c.level;
        Logger::LogFatal("fatal");
        Logger::LogError("error");
        Logger::LogWarning("warning");
        Logger::Log("log");
        EXPECT_EQ(capture.Contains("fatal"), c.fatal) << c.level;
        EXPECT_EQ(capture.Contains("error"), c.error) << c.level;
        EXPECT_EQ(capture.Contains("warning"), c.warning) << c.level;
        // The leading space ties the match to the text that follows the time prefix.
        EXPECT_EQ(capture.Contains(" log"), c.log) << c.level;
    }
}

TEST(Logger, SetLogLevelIgnoresValuesOutsideOneToFive) {
    LevelGuard guard;
    Logger::SetLogLevel(Logger::ERROR);
    Logger::SetLogLevel(0);
    Logger::SetLogLevel(6);
    EXPECT_EQ(Logger::level, Logger::ERROR);
}

TEST(Logger, LinesCarryTheTimePrefixAndTheEngineLogKind) {
    LevelGuard guard;
    Logger::level = Logger::DEBUG;
    LogCapture capture;
    Logger::LogWarning("{0} of {1}", 3, "five");
    Logger::Log(true);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(std::regex_match(capture.lines()[0].message,
                                 std::regex(R"(\d\d:\d\d:\d\d-\d\d\d 3 of five)")));
    EXPECT_EQ(capture.lines()[0].kind, LogKind::Warning);
    // The prefix is 12 characters of time and one space, so the message starts at 13.
    EXPECT_EQ(capture.lines()[1].message.substr(13), "True");
    EXPECT_EQ(capture.lines()[1].kind, LogKind::Log);
}

TEST(Logger, MalformedFormatIsWrittenAsItStands) {
    LevelGuard guard;
    Logger::level = Logger::DEBUG;
    LogCapture capture;
    // The placeholder is never closed, so formatting cannot succeed; the raw text must still be
    // logged.
    Logger::LogError("broken {0", 1);
    EXPECT_TRUE(capture.Contains("broken {0"));
}
