// How "citadel run" stops scripts: the user's SIGINT and SIGTERM, the time
// budget of one script call, the sandbox its scripts run in, and scripts
// that try to run the process out of C stack. The real executable runs as a
// child process with a launch script of the test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "RunCitadel.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using citadel::testing::ChildProcess;

// A script that loops for ever in the first frame's update, after saying so.
constexpr const char* kLoopingUpdate = R"lua(
function DisposeGame() print("[test] DisposeGame ran") end
local function Spin() local n = 0 while true do n = n + 1 end end
function GameStart()
  FrameEvent:Add(function() print("[test] looping") Spin() end)
end
)lua";

// Holds the folder that the launch script, the configuration and the data of a child process live
// in. The signal tests derive from it to reuse RunArgs.
class ScriptStopTest : public ::testing::Test {
protected:
    citadel::testing::TempDir dir;

    // The arguments of a run of `launchScript` in development mode.
    std::vector<std::string> RunArgs(const std::string& launchScript, std::vector<std::string> extra = {}) {
        // Both files are written again on each call, so a test that starts two children replaces
        // the script of the first one.
        dir.Write("content/Lua/Launch/Launch.lua", launchScript);
        dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true})");
        // Paths are separate elements here and carry no shell quotes. No frame limit is given, so
        // a run ends through its script, a signal, an error or a refused option.
        std::vector<std::string> args = {"run", "--config", dir / "config.json", "--content", dir / "content",
                                         "--data", dir / "data", "--fixed-frame-time", "0.05"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

// The name serves twice: as the text expected in the output and as the suffix of the test's name,
// so it must be a valid test name.
struct StopSignal {
    int number;
    const char* name;
};

// ScriptStopTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class StopSignalTest : public ScriptStopTest, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopSignalTest, TheFirstSignalStopsALoopingScriptAndEndsTheRunThroughTheNormalQuit) {
    ChildProcess run(CITADEL_EXE, RunArgs(kLoopingUpdate));
    ASSERT_TRUE(run.Started());
    // The signal may only be sent once the script is known to be looping. Sent earlier, it could
    // arrive during start-up and test something else.
    ASSERT_FALSE(run.WaitForLine("[test] looping").empty()) << run.Output();
    run.Signal(GetParam().number);
    const auto exitCode = run.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "still running after the signal:\n" << run.Output();
    // The code follows the shell's convention of 128 plus the signal number: 130 for SIGINT (2)
    // and 143 for SIGTERM (15). The checks below show that the script was broken off inside Spin
    // and that DisposeGame still ran afterwards.
    EXPECT_EQ(*exitCode, 128 + GetParam().number) << run.Output();
    EXPECT_NE(run.Output().find("the script was interrupted, in function 'Spin'"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("[test] DisposeGame ran"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find(std::string("stopped by ") + GetParam().name), std::string::npos) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopSignal{SIGINT, "SIGINT"}, StopSignal{SIGTERM, "SIGTERM"}),
                         [](const ::testing::TestParamInfo<StopSignal>& stop) { return std::string(stop.param.name); });

TEST_F(ScriptStopTest, ASecondSignalExitsAtOnceWhileTheTeardownStillLoops) {
    constexpr const char* kLoopingTeardown = R"lua(
function DisposeGame() print("[test] teardown loops") while true do end end
function GameStart() FrameEvent:Add(function() print("[test] looping") while true do end end) end
)lua";
    // The budget of 600 seconds is far above the waits of this test, so neither loop can be ended
    // by the time budget instead of a signal.
    ChildProcess run(CITADEL_EXE, RunArgs(kLoopingTeardown, {"--script-time-budget", "600"}));
    ASSERT_FALSE(run.WaitForLine("[test] looping").empty()) << run.Output();
    run.Signal(SIGINT);
    // The first signal must have brought the run into its teardown before the second is sent, or
    // both could hit the same loop.
    ASSERT_FALSE(run.WaitForLine("[test] teardown loops").empty()) << run.Output();
    run.Signal(SIGTERM);
    const auto exitCode = run.WaitForExit(10s);
    ASSERT_TRUE(exitCode.has_value()) << run.Output();
    // Two different signals are used so that the code tells them apart: 143 belongs to the second,
    // where the first would have given 130.
    EXPECT_EQ(*exitCode, 128 + SIGTERM);
    EXPECT_EQ(run.Output().find("stopped by"), std::string::npos) << "the second signal does not wait for the quit";
}

TEST_F(ScriptStopTest, AScriptCallLongerThanTheBudgetIsStoppedWithAnErrorThatNamesIt) {
    constexpr const char* kLoopingStart = R"lua(
local function Spin() while true do end end
function GameStart() Spin() end
)lua";
    // GameStart calls Spin, and the message names Spin, the function that was running when the 0.2
    // seconds were over.
    ChildProcess run(CITADEL_EXE, RunArgs(kLoopingStart, {"--script-time-budget", "0.2"}));
    const auto exitCode = run.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << run.Output();
    EXPECT_EQ(*exitCode, 1) << run.Output();
    EXPECT_NE(run.Output().find("the script ran longer than its time budget of 0.2 s, in function 'Spin'"),
              std::string::npos)
        << run.Output();
}

TEST_F(ScriptStopTest, ABudgetOutOfRangeIsRefused) {
    for (const char* budget : {"0", "-1", "nan", "1e9"}) {
        ChildProcess run(CITADEL_EXE, RunArgs("function GameStart() end", {"--script-time-budget", budget}));
        // WaitForExit gives an optional, and an empty one never equals 2, so a child that is still
        // running after 30 seconds fails this check too.
        EXPECT_EQ(run.WaitForExit(30s), 2) << budget << "\n" << run.Output();
    }
}

TEST_F(ScriptStopTest, ScriptsAreSandboxedUnlessTheRunTrustsThemAndSaysSo) {
    // In Lua, type() of a missing value gives "nil" without an error, but indexing a missing os
    // would raise one. The probe therefore also shows that os itself remains a table in the
    // sandbox.
    constexpr const char* kProbe = R"lua(
function GameStart()
  print("[test] io " .. type(io) .. ", os.execute " .. type(os.execute) .. ", debug " .. type(debug))
  Application.Quit()
end
)lua";
    ChildProcess sandboxed(CITADEL_EXE, RunArgs(kProbe));
    EXPECT_EQ(sandboxed.WaitForExit(30s), 0) << sandboxed.Output();
    EXPECT_NE(sandboxed.Output().find("[test] io nil, os.execute nil, debug nil"), std::string::npos)
        << sandboxed.Output();
    // The notice must be absent here and present in the trusted run, so the output always tells
    // which mode was used.
    EXPECT_EQ(sandboxed.Output().find("trusted scripts"), std::string::npos) << sandboxed.Output();

    ChildProcess trusted(CITADEL_EXE, RunArgs(kProbe, {"--trusted-scripts"}));
    EXPECT_EQ(trusted.WaitForExit(30s), 0) << trusted.Output();
    EXPECT_NE(trusted.Output().find("trusted scripts: the full Lua libraries are open"), std::string::npos)
        << trusted.Output();
    EXPECT_NE(trusted.Output().find("[test] io table, os.execute function, debug table"), std::string::npos)
        << trusted.Output();
}

TEST_F(ScriptStopTest, ARecursiveGsubEndsInALuaErrorNotACrash) {
    // gsub is a C function that calls Again for its match, so every level nests another C call.
    // The parentheses around the call keep it from being a tail call.
    constexpr const char* kRecursiveGsub = R"lua(
local function Again() return (string.gsub("x", "x", Again)) end
function GameStart() Again() end
)lua";
    ChildProcess run(CITADEL_EXE, RunArgs(kRecursiveGsub));
    const auto exitCode = run.WaitForExit(60s);
    ASSERT_TRUE(exitCode.has_value()) << run.Output();
    // An exit code of 1 means the run ended by itself with a script error. A real stack overflow
    // would have killed the process with a signal.
    EXPECT_EQ(*exitCode, 1) << run.Output();
    EXPECT_NE(run.Output().find("C stack overflow"), std::string::npos) << run.Output();
}

}  // namespace
