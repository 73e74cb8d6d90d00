// The demo game as "citadel run" boots it: the real executable, the demo
// package built beside it, the scripts' own log lines read back.
#include <gtest/gtest.h>

#include <string>

#include "RunCitadel.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;

// Whether `lines` appear in `output` in this order.
::testing::AssertionResult InOrder(const std::string& output, std::initializer_list<const char*> lines) {
    std::size_t at = 0;
    for (const char* line : lines) {
        const std::size_t found = output.find(line, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "missing, or out of order: " << line;
        at = found;
    }
    return ::testing::AssertionSuccess();
}

class DemoRunTest : public ::testing::Test {
protected:
    citadel::testing::TempDir dir;
    std::string DataOption() const { return "--data " + Quote(dir / "data"); }
};

TEST_F(DemoRunTest, TheDemoBootsFromItsBundlesRunsEveryModuleAndEndsItself) {
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {" add lua  file:Lua/Launch", "OnLoadFinished", "[demo] GameStart",
                                     " add lua  file:Lua/Game", "[demo] Main.Start", "[demo] json: done",
                                     "[demo] update hub: done", "[demo] finished: every demo module is done",
                                     "[demo] DisposeGame", "[demo] OnLuaDispose"}))
        << run.output;
    EXPECT_NE(run.output.find("[demo] frame events: done"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[demo] assets: done"), std::string::npos) << run.output;
    // The first scene comes from its prefabs, and the scene anchors find it.
    EXPECT_TRUE(InOrder(run.output, {"citadel run: first scene \"scene/first\": Main Camera, UIRootPrefab",
                                     "[demo] scene: main camera \"Main Camera\" tagged MainCamera, UI camera "
                                     "\"UIRootPrefab/Camera\"",
                                     "[demo] scene: 2 camera passes drawn in a frame", "[demo] scene: done"}))
        << run.output;
    EXPECT_EQ(run.output.find("SceneCite.Init:"), std::string::npos) << "no anchor is missing";
    EXPECT_EQ(run.output.find("citadel run: 400 frames"), std::string::npos) << "the demo did not end itself";
}

TEST_F(DemoRunTest, InDevelopmentModeTheScriptsAreTheContentFoldersLooseFiles) {
    dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true, "logLevel": "DEBUG"})");
    const std::string content = std::string(CITADEL_SOURCE_DIR) + "/content/demo";
    const Outcome run = RunCitadel("run --config " + Quote(dir / "config.json") + " --content " + Quote(content) +
                            " --fixed-frame-time 0.05 --frames 400 " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] GameStart", "[demo] Main.Start", "[demo] finished"})) << run.output;
    EXPECT_EQ(run.output.find(" add lua  file:"), std::string::npos) << "no bundle is loaded in development mode";
}

TEST_F(DemoRunTest, ALaunchScriptThatFailsStopsTheStartUpAndTheRunFails) {
    dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() error('the launch script is broken') end");
    dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true})");
    const Outcome run = RunCitadel("run --config " + Quote(dir / "config.json") + " --content " + Quote(dir / "content") +
                            " --fixed-frame-time 0.05 --frames 20 " + DataOption());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the launch script is broken"), std::string::npos) << run.output;
}

}  // namespace
