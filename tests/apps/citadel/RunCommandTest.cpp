// "citadel run" as a user starts it: the real executable, a data folder of
// its own, output read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "RunCitadel.h"
#include "platform/engine/PixelTexture.h"
#include "support/TempDir.h"

namespace {

using citadel::testing::Outcome;
using citadel::testing::Quote;
using citadel::testing::RunCitadel;

// Each test gets a fixture object of its own, so the runs inside one test share a data folder
// while different tests do not. Tests that start the program twice rely on this when the second
// run must see what the first one left.
class RunCommandTest : public ::testing::Test {
protected:
    citadel::testing::TempDir dir;
    // The text passes through the shell that RunProgram starts, so the path is quoted to stay one
    // argument.
    std::string DataOption() const { return "--data " + Quote(dir / "data"); }
};

// With pacing at 200 frames a second, 100 frames take about half a second of real time. The run
// has no fixed frame time, so this is the ordinary clock-driven path.
TEST_F(RunCommandTest, RunsTheGivenFramesAndExitsZeroWithStampedLogLines) {
    const Outcome run = RunCitadel("run --frames 100 --frame-rate 200 " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("citadel run: 100 frames"), std::string::npos) << run.output;
    std::istringstream lines(run.output);
    // The pattern must match the whole line. RunProgram merges stderr into stdout, so a message
    // written to either stream without a time stamp fails here.
    const std::regex stamped(R"(^\d\d:\d\d:\d\d-\d\d\d .*)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, stamped)) << "unstamped line: " << line;
    // Without any output the loop above would check nothing and pass, so at least one line is
    // required.
    EXPECT_GT(count, 0);
    // RunProgram sets ALSOFT_DRIVERS=none, which leaves OpenAL Soft without a playback device. The
    // run must report that and still exit with 0.
    EXPECT_NE(run.output.find("audio: no playback device, the mix goes nowhere"), std::string::npos) << run.output;
}

TEST_F(RunCommandTest, SnapshotsArePicturesOfTheScreenTakenAtTheirFrames) {
    // The run ends after frame 3, so the snapshot asked for at frame 9 is never due. That is no
    // error: the exit code stays 0 and the file is simply not written.
    const Outcome run = RunCitadel("run --fixed-frame-time 0.05 --frames 3 --snapshot-outline --snapshot 2:" +
                                   Quote(dir / "two.png") + " --snapshot 3:" + Quote(dir / "three.png") +
                                   " --snapshot 9:" + Quote(dir / "never.png") + " " + DataOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // InOrder resumes its search at the start of the previous match, so the report for frame 2 has
    // to come before the one for frame 3.
    EXPECT_TRUE(citadel::testing::InOrder(run.output, {"citadel run: snapshot of frame 2 in \"" + (dir / "two.png") + "\"",
                                                       "citadel run: snapshot of frame 3"}))
        << run.output;
    for (const char* name : {"two.png", "three.png"}) {
        // Decoding the file proves it is a real PNG, which its mere existence would not. The
        // ASSERT below stops the test before an empty result is dereferenced for its size.
        const auto picture = citadel::engine::PixelTexture::FromPng(dir.Read(name));
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->width(), 1280);
        EXPECT_EQ(picture->height(), 720);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.png"));

    // One case for each way to miss the form: frame 0, because frames count from 1; a frame that
    // is no number; no colon at all; and a colon with no file name after it.
    for (const char* bad : {"0:a.png", "x:a.png", "3", "3:"}) {
        const Outcome refused = RunCitadel(std::string("run --frames 1 --snapshot ") + bad + " " + DataOption());
        EXPECT_NE(refused.exitCode, 0) << bad;
        EXPECT_NE(refused.output.find("--snapshot must be FRAME:out.png"), std::string::npos) << refused.output;
    }
}

TEST_F(RunCommandTest, DeterministicFramesStopAtTheirFrameTimeAndTheNextRunIsNoNewApp) {
    dir.Write("config.json", R"({"version": "1.4.2", "logLevel": "DEBUG", "useLocalAssets": false})");
    // Simulated time sets the end here: 2 seconds at 0.5 seconds a frame make 4 frames, however
    // fast the machine is. Both runs use the same arguments and so the same data folder.
    const std::string args = "run --config " + Quote(dir / "config.json") + " --fixed-frame-time 0.5 --seconds 2 " +
                             DataOption();
    const Outcome first = RunCitadel(args);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("citadel run: 4 frames"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("new app clear False"), std::string::npos) << first.output;

    const Outcome second = RunCitadel(args);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The search text leaves out the "False" of the first run, so the second run fails the test if
    // it prints the message with any value.
    EXPECT_EQ(second.output.find("new app clear"), std::string::npos) << second.output;
}

// The launch script writes a file through the folder it is told and then quits. The 20 frames are
// only an upper bound in case the quit does not come.
TEST_F(RunCommandTest, RelativeFoldersReachScriptsAsTheFoldersTheyName) {
    dir.Write("content/Lua/Launch/Launch.lua",
              "function GameStart()\n"
              "  Core.FileTool.WriteAllText(Application.persistentFolder .. '/probe.txt', 'here')\n"
              "  print('persistent folder ' .. Application.persistentFolder)\n"
              "  Application.Quit()\n"
              "end\n");
    dir.Write("config.json", R"({"version": "1.0.1", "useLocalAssets": true})");
    // The "cd" goes in front of the executable in the same shell command, so config.json, content/
    // and data/ are resolved against the temporary folder and not against the folder of the test
    // program.
    const Outcome run = citadel::testing::RunProgram(
        "cd " + Quote(dir.str()) + " && " + CITADEL_EXE,
        "run --config config.json --content content/ --data data/ --frames 20");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The line break directly after "/data" shows that the script sees an absolute path without
    // the trailing slash that was given in "data/".
    EXPECT_NE(run.output.find("persistent folder " + dir.str() + "/data\n"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("data/probe.txt"), "here") << run.output;
}

// Three stages can fail, each with its own message: reading the file, parsing it, and checking the
// type of a value.
TEST_F(RunCommandTest, AMissingOrMalformedConfigurationFailsClearly) {
    const Outcome missing = RunCitadel("run --frames 1 --config " + Quote(dir / "absent.json") + " " + DataOption());
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("absent.json\" cannot be read"), std::string::npos) << missing.output;

    // The text stops after the colon, so parsing fails before any value can be checked.
    dir.Write("broken.json", R"({"frameRate": )");
    const Outcome broken = RunCitadel("run --frames 1 --config " + Quote(dir / "broken.json") + " " + DataOption());
    EXPECT_NE(broken.exitCode, 0);
    EXPECT_NE(broken.output.find("is not valid JSON"), std::string::npos) << broken.output;

    // This is valid JSON, so only the type check of frameRate can refuse it.
    dir.Write("wrong.json", R"({"frameRate": "fast"})");
    const Outcome wrong = RunCitadel("run --frames 1 --config " + Quote(dir / "wrong.json") + " " + DataOption());
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.output.find("\"frameRate\" must be a whole number"), std::string::npos) << wrong.output;
}

// The options and the JSON are well formed, so the failure comes after they are accepted. It ends
// with exit code 1, unlike the 2 of a refused option.
TEST_F(RunCommandTest, AVersionWithoutANumberStopsTheStartUpAndTheRunFails) {
    dir.Write("config.json", R"({"version": "1.x.1"})");
    const Outcome run =
        RunCitadel("run --frames 3 --fixed-frame-time 0.1 --config " + Quote(dir / "config.json") + " " + DataOption());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("start-up stopped"), std::string::npos) << run.output;
}

TEST_F(RunCommandTest, BuildSettingsComeFromTheGivenFileAndAMissingOrMalformedOneFails) {
    const Outcome missing = RunCitadel("run --frames 1 --build-settings " + Quote(dir / "absent.ini") + " " + DataOption());
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("absent.ini"), std::string::npos) << missing.output;

    // The line holds a name and no value. The message has to say which line is at fault.
    dir.Write("broken.ini", "client_secret\n");
    const Outcome broken = RunCitadel("run --frames 1 --build-settings " + Quote(dir / "broken.ini") + " " + DataOption());
    EXPECT_EQ(broken.exitCode, 2) << broken.output;
    EXPECT_NE(broken.output.find("line 1"), std::string::npos) << broken.output;
}

TEST_F(RunCommandTest, BadOptionsAreRefusedWithExitCodeTwo) {
    // Each pair holds the options and a part of the message expected for them. The values sit
    // outside the limits or cannot be read as the number wanted: the long frame count exceeds 64
    // bits, 61 is just above 60, and nan needs care because ordering comparisons with it are
    // false. A step of 1e-300 would need 1e300 frames for one second, hence the lower limit.
    const std::pair<const char*, const char*> cases[] = {
        {"--frames -1", "--frames must be 0 or more"},
        {"--frames 99999999999999999999", "--frames"},
        {"--frames 1.5", "--frames"},
        {"--fixed-frame-time 0", "--fixed-frame-time must be 0.0001 to 60 seconds"},
        {"--fixed-frame-time 1e-300 --seconds 1", "--fixed-frame-time must be 0.0001 to 60 seconds"},
        {"--fixed-frame-time 61", "--fixed-frame-time must be"},
        {"--fixed-frame-time nan", "--fixed-frame-time"},
        {"--seconds 0", "--seconds must be above 0"},
        {"--seconds 1e300 --fixed-frame-time 0.001", "--seconds must be above 0 and at most 10000000"},
        {"--seconds inf", "--seconds"},
        {"--frame-rate 1001", "--frame-rate must be 0 (unpaced) to 1000"},
        {"--frame-rate -1", "--frame-rate"},
        {"--log-level LOUD", "--log-level must be"},
        {"--no-such-option", "--no-such-option"},
    };
    for (const auto& [options, reason] : cases) {
        const Outcome run = RunCitadel(std::string("run ") + options + " " + DataOption());
        EXPECT_EQ(run.exitCode, 2) << options << "\n" << run.output;
        EXPECT_NE(run.output.find(reason), std::string::npos) << options << "\n" << run.output;
    }
    // The option itself is well formed but its folder does not exist. That still counts as a bad
    // option, so the code is 2 and the message names --audio-out.
    const Outcome unwritable = RunCitadel("run --frames 1 --audio-out " + Quote(dir / "no/such/folder/mix.wav") + " " +
                                          DataOption());
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.output.find("--audio-out: "), std::string::npos) << unwritable.output;
    const Outcome help = RunCitadel("run --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--fixed-frame-time"), std::string::npos);
}

}  // namespace
