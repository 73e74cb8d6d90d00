// The demo game as "citadel run" boots it: the real executable, the demo
// package built beside it, the scripts' own log lines read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "ReferenceServer.h"
#include "RunCitadel.h"
#include "support/NginxServer.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::InOrder;
using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;


// Each test gets a fresh fixture, and so a temporary folder of its own. Whatever a run leaves in
// its data folder can't reach the next test, and runs don't depend on their order.
class DemoRunTest : public ::testing::Test {
protected:
    citadel::testing::TempDir dir;
    // Appended as the last option by the tests here. The path is quoted because the whole command
    // line is passed on as one string.
    std::string DataOption() const { return "--data " + Quote(dir / "data"); }
};

// The frame limit is only a backstop: 400 frames of 0.05 s are 20 s of game time, and the demo has
// to go through both of its passes and quit before that. The lines are checked first for one pass,
// then for the whole run with the restart in the middle.
TEST_F(DemoRunTest, TheDemoBootsFromItsBundlesRunsEveryModuleAndEndsItself) {
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {" add lua  file:Lua/Launch", "OnLoadFinished", "[demo] GameStart",
                                     " add lua  file:Lua/Game", "[demo] Main.Start", "[demo] json: done",
                                     "[demo] update hub: done", "[demo] finished: every demo module is done",
                                     "[demo] DisposeGame", "[demo] OnLuaDispose"}))
        << run.output;
    // Then the restart in place, and the second pass in a new Lua state
    // from the bundles again.
    EXPECT_TRUE(InOrder(run.output, {"[demo] Main.Start: 18 demo modules, pass 1",
                                     "[demo] finished: every demo module is done",
                                     "[demo] pass 1 is over: restarting the client in place",
                                     "[demo] restart: the first pass lets go of its modules", "[demo] OnLuaDispose",
                                     " add lua  file:Lua/Launch", "OnLoadFinished",
                                     "[demo] GameStart again after the restart, at frame ", " add lua  file:Lua/Game",
                                     "[demo] Main.Start: 18 demo modules, pass 2", "[demo] json: done",
                                     "[demo] update hub: done", "[demo] finished: every demo module is done",
                                     "[demo] DisposeGame", "[demo] OnLuaDispose", "citadel run: "}))
        << run.output;
    // First and last position are the same when the text occurs once, but also when it is absent,
    // as both are then npos. The list above names all three texts, so absence is caught there.
    for (const char* once : {"[demo] pass 1 is over", "[demo] GameStart again", "pass 2"})
        EXPECT_EQ(run.output.find(once), run.output.rfind(once)) << once << " only once";
    // These lines carry no pass number, so they are counted instead: a second hit has to exist
    // somewhere after the first.
    for (const char* twice : {"[demo] frame events: done", "[demo] assets: done", "[demo] sound: done",
                              "[demo] scene: 2 camera passes drawn in a frame"}) {
        // The first hit must be asserted before the second search: npos + 1 wraps to 0, and the
        // search would silently start over from the beginning.
        const std::size_t first = run.output.find(twice);
        ASSERT_NE(first, std::string::npos) << twice << "\n" << run.output;
        EXPECT_NE(run.output.find(twice, first + 1), std::string::npos) << twice << " in both passes";
    }
    // The first scene comes from its prefabs, and the scene anchors find it.
    EXPECT_TRUE(InOrder(run.output, {"citadel run: first scene \"scene/first\": Main Camera, UIRootPrefab",
                                     "[demo] scene: main camera \"Main Camera\" tagged MainCamera, UI camera "
                                     "\"UIRootPrefab/Camera\"",
                                     "[demo] scene: 2 camera passes drawn in a frame", "[demo] scene: done"}))
        << run.output;
    // The absence of a line is the check here, so it means something only together with the scene
    // lines expected just above.
    EXPECT_EQ(run.output.find("SceneCite.Init:"), std::string::npos) << "no anchor is missing";
    // The avatar loads its clips in each pass: the restart gave them back.
    for (int pass = 1; pass <= 2; ++pass) {
        // This line holds the pass number, which makes it a marker for where that pass's avatar
        // module begins.
        const std::string passStart = "[demo] avatar: cached clips at the start of run " + std::to_string(pass) + ": none";
        const std::size_t from = run.output.find(passStart);
        ASSERT_NE(from, std::string::npos) << passStart << "\n" << run.output;
        // Cutting the log at the marker keeps pass 2 from being satisfied by the lines of pass 1,
        // which read the same.
        EXPECT_TRUE(InOrder(run.output.substr(from),
                            {"[demo] avatar: Knight assembled from its parts: 13 bones, 312 vertices",
                             "[demo] avatar: idle plays (1 bundle reference)", "[demo] avatar: wave plays (1 bundle reference)",
                             "[demo] avatar: picture of the knight waving in demo-avatar.png",
                             "[demo] avatar: clips of Knight and their bundle references: idle 1, wave 1, stand 1; 1 user",
                             "[demo] avatar: done"}))
            << run.output;
    }
    // The release has to fall between the restart and the second start. The three clips are idle,
    // wave and stand, the ones each pass lists with one reference each.
    EXPECT_TRUE(InOrder(run.output, {"[demo] restart: the first pass lets go of its modules",
                                     "Avtar.Clear: 3 cached clips gave back their bundle references",
                                     "[demo] avatar: cached clips at the start of run 2"}))
        << run.output;
    // The log line above only claims the picture; this looks for the file itself in the data
    // folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "data/demo-avatar.png"));
    // The run's closing line gives the number of frames it ran, so a count of 400 means that the
    // limit ended it and not the demo.
    EXPECT_EQ(run.output.find("citadel run: 400 frames"), std::string::npos) << "the demo did not end itself";
}

// The demo's music and interface sound, mixed headless into the file: one
// frame of 0.05 s is 2400 sample frames of it.
TEST_F(DemoRunTest, TheDemoPlaysItsMusicAndAnInterfaceSoundIntoTheAudioFile) {
    // Written beside the data folder, not in it.
    const std::string file = dir / "demo.wav";
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 400 --audio-out " + Quote(file) + " " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"audio: mixing into \"" , "[demo] sound: three sources under the main camera",
                                     "[demo] sound: music Sound/DemoMusic playing on Audio_0",
                                     "[demo] sound: UI sound UIClick playing on Audio_2",
                                     "[demo] sound: music and UI sound finished", "[demo] sound: done",
                                     "audio: wrote "}))
        << run.output;
    // The demo ends itself at a frame the test doesn't fix in advance, so the expected length of
    // the sound is worked out from the frame count in the run's own closing line.
    std::smatch ran;
    ASSERT_TRUE(std::regex_search(run.output, ran, std::regex(R"(citadel run: (\d+) frames)"))) << run.output;
    const long frames = std::stol(ran[1].str());
    const citadel::testing::Recording mixed = citadel::testing::ReadSound(file);
    EXPECT_EQ(mixed.channels, 2);
    // Exact equality, so not a single block may be dropped or mixed twice. At 2400 sample frames
    // each, a run of 300 frames must give 720000, whatever the real time it took.
    EXPECT_EQ(mixed.frames(), frames * 2400);
    // A silent file would have the right length too, hence a floor on the loudness; the peak limit
    // keeps the mix within full scale.
    EXPECT_GT(citadel::testing::Rms(mixed.samples), 0.01);
    EXPECT_LE(citadel::testing::Peak(mixed.samples), 1.0);
}

// The servers scripts/run-demo.sh starts: nginx with the word lists and the
// update archive, the reference game server. Frames are unpaced and the
// servers answer in real time, yet every module waiting for them finishes.
TEST_F(DemoRunTest, WithItsServersADeterministicRunEndsOnlyWhenEveryModuleIsDone) {
    if (!citadel::testing::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    const std::string source = CITADEL_SOURCE_DIR;
    // The site is a copy, so the archive added next is written to the temporary folder and the
    // source tree stays as it was.
    std::filesystem::copy(source + "/content/demo-server", dir / "site", std::filesystem::copy_options::recursive);
    // The cd comes first so that the archive's entries are named relative to the update folder,
    // without the path of the source tree.
    const std::string zip = "cd " + Quote(source + "/content/demo-update") + " && zip -qr " +
                            Quote(dir / "site/update.zip") + " . >/dev/null 2>&1";
    if (std::system(zip.c_str()) != 0) GTEST_SKIP() << "zip is not installed";
    citadel::testing::NginxServer content(dir / "site");
    ASSERT_TRUE(content.Running()) << content.Error();
    // Port 0 lets the system pick a free port, so parallel runs don't collide. The real number is
    // known only after Listen, which is why game.port() is read further down.
    citadel::server::ReferenceServer game({"127.0.0.1", 0, [](const std::string&) {}});
    ASSERT_TRUE(game.Listen());
    game.Start();
    // One address serves two settings below: the version check and the bundle downloads both go to
    // the root of the site.
    const std::string url = content.Url("");
    dir.Write("config.json", R"({"useLocalAssets": false, "version": "1.0.1", "logLevel": "DEBUG",
                                  "platformTag": "ENTest", "isPC": true, "versionUrl": ")" +
                                 url + R"(", "remoteBundleUrl": ")" + url + R"("})");
    // The network module finds the game server in the data folder.
    dir.Write("data/game-server.txt", "127.0.0.1:" + std::to_string(game.port()));
    // No --frames here: how many unpaced frames pass before the servers answer depends on the
    // machine, so any fixed limit could cut a module off. The run returns only when the demo ends
    // itself.
    const Outcome run = RunCitadel("run --config " + Quote(dir / "config.json") + " --fixed-frame-time 0.033 " +
                                   DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"[demo] word filters: done", "[demo] content update: done", "[demo] game server: done",
                             "[demo] finished: every demo module is done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// Two things select this mode: useLocalAssets in the configuration and a --content folder to read
// from. The data folder is still separate, so the run doesn't write its data among the sources.
TEST_F(DemoRunTest, InDevelopmentModeTheScriptsAreTheContentFoldersLooseFiles) {
    dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true, "logLevel": "DEBUG"})");
    const std::string content = std::string(CITADEL_SOURCE_DIR) + "/content/demo";
    const Outcome run = RunCitadel("run --config " + Quote(dir / "config.json") + " --content " + Quote(content) +
                            " --fixed-frame-time 0.05 --frames 400 " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"[demo] GameStart", "[demo] Main.Start", "[demo] finished"})) << run.output;
    // The first test expects these same lines when the scripts come from bundles, so their absence
    // tells the two modes apart.
    EXPECT_EQ(run.output.find(" add lua  file:"), std::string::npos) << "no bundle is loaded in development mode";
}

// The content folder holds nothing but this one script, whose GameStart raises an error as soon as
// it is called.
TEST_F(DemoRunTest, ALaunchScriptThatFailsStopsTheStartUpAndTheRunFails) {
    dir.Write("content/Lua/Launch/Launch.lua", "function GameStart() error('the launch script is broken') end");
    dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true})");
    // The limit of 20 frames bounds the run even if the error were to go unnoticed.
    const Outcome run = RunCitadel("run --config " + Quote(dir / "config.json") + " --content " + Quote(dir / "content") +
                            " --fixed-frame-time 0.05 --frames 20 " + DataOption());
    // Exit code 1, and the script's own message must reach the output, so that whoever wrote the
    // script can find the cause.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the launch script is broken"), std::string::npos) << run.output;
}

}  // namespace
