/*
 * Checks how JSON text and files become a GameConfigData, and how log levels are read.
 * ParseConfigText fills the values from a text and puts the given source name into its errors,
 * while LoadConfigFile starts from a path and also refuses files by kind and size. Both return
 * false with a reason in the error string. The tests match only a part of each message, so its
 * other wording can change.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigFile.h"
#include "support/TempDir.h"

namespace citadel::app {
namespace {

TEST(ConfigFileTest, AbsentKeysKeepTheDefaults) {
    GameConfigData values;
    std::string error;
    ASSERT_TRUE(ParseConfigText(R"({"version": "2.5.9", "frameRate": 60})", "test", values, error)) << error;
    EXPECT_EQ(values.version, "2.5.9");
    EXPECT_EQ(values.frameRate, 60);
    const GameConfigData defaults;
    EXPECT_EQ(values.useLocalAssets, defaults.useLocalAssets);
    // Compared with literals, not with a fresh object, so a changed default in the structure fails
    // here.
    EXPECT_EQ(values.cameraDistance, 18.0f);
    EXPECT_EQ(values.logLevel, Logger::DEBUG);
    EXPECT_EQ(values.platformTag, ENTest);
}

TEST(ConfigFileTest, EveryKindOfFieldIsRead) {
    GameConfigData values;
    std::string error;
    // The size mixes a whole number with a fraction, and the lens rotation is a negative whole
    // number read into a float: number fields take either form.
    ASSERT_TRUE(ParseConfigText(R"({
        "useLocalAssets": false, "uasAppSplit": true, "xxTeaKeyStr": "", "uiSize": [1280, 720.5],
        "remoteBundleUrl_backup": "http://b/", "cameraLensRotation": -30, "cameraAngle": 40.25,
        "logLevel": "info", "platformTag": "ENReleaseAnd_20241202", "isPC": true, "openid": "me"
    })", "test", values, error)) << error;
    EXPECT_FALSE(values.useLocalAssets);
    EXPECT_TRUE(values.uasAppSplit);
    EXPECT_EQ(values.uiSize.x, 1280.0f);
    EXPECT_EQ(values.uiSize.y, 720.5f);
    EXPECT_EQ(values.remoteBundleUrl_backup, "http://b/");
    EXPECT_EQ(values.cameraLensRotation, -30.0f);
    EXPECT_EQ(values.cameraAngle, 40.25f);
    EXPECT_EQ(values.logLevel, Logger::INFO);
    EXPECT_EQ(values.platformTag, ENReleaseAnd_20241202);
    EXPECT_TRUE(values.isPC);
    EXPECT_EQ(values.openid, "me");

    // The same three fields in their other accepted forms: the level and the tag as numbers, the
    // size as an object with x and y.
    ASSERT_TRUE(ParseConfigText(R"({"logLevel": 2, "platformTag": 6, "uiSize": {"x": 3, "y": 4}})", "test",
                                values, error));
    EXPECT_EQ(values.logLevel, Logger::FATAL);
    EXPECT_EQ(values.platformTag, ENAnd_Web);
    EXPECT_EQ(values.uiSize.y, 4.0f);
}

TEST(ConfigFileTest, MalformedConfigurationsAreRefusedWithAReasonAndChangeNothing) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // Several rows sit just past a limit. 4294967296 is 2 to the power 32, which would become 0 if
    // cut to 32 bits. -1e39 fits a double but not a float, whose largest value is about 3.4e38.
    // The 500000 open brackets are also invalid JSON, yet the depth reason is expected, so depth
    // must be noticed before the missing ends. The 70 brackets inside uiSize show that the limit
    // holds within a field too.
    const std::vector<Case> cases = {
        {"", "not valid JSON"},
        {R"({"version": "1.0.1",})", "not valid JSON"},
        {R"({"cameraAngle": 66666666E666666666})", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
        {R"({"verison": "1.0.1"})", "unknown field \"verison\""},
        {R"({"useLocalAssets": "yes"})", "\"useLocalAssets\" must be true or false"},
        {R"({"version": 101})", "\"version\" must be a string"},
        {R"({"frameRate": 29.97})", "\"frameRate\" must be a whole number"},
        {R"({"frameRate": 4294967296})", "\"frameRate\" must be a whole number"},
        {R"({"cameraAngle": "34"})", "\"cameraAngle\" must be a number"},
        {R"({"uiSize": [1]})", "\"uiSize\" must be two numbers"},
        {R"({"uiSize": [1e300, 1]})", "\"uiSize\" must be two numbers"},
        {R"({"cameraAngle": -1e39})", "\"cameraAngle\" must be a number within float range"},
        {std::string(500000, '['), "nests arrays or objects deeper than 64"},
        {"{\"uiSize\": " + std::string(70, '[') + std::string(70, ']') + "}", "nests arrays or objects deeper"},
        {R"({"logLevel": "LOUD"})", "\"logLevel\" must be a log level"},
        {R"({"platformTag": 7})", "\"platformTag\" must be a platform tag"},
    };
    for (const Case& c : cases) {
        GameConfigData values;
        // Set before the call and compared after it. Had 29.97 been truncated and stored, for
        // instance, this would read 29.
        values.frameRate = 12;
        std::string error;
        EXPECT_FALSE(ParseConfigText(c.text, "cfg.json",
                                     values, error))
            << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(error.find("cfg.json"), std::string::npos) << error;
        EXPECT_EQ(values.frameRate, 12) << c.text;
    }
}

TEST(ConfigFileTest, AMissingFileIsAnError) {
    testing::TempDir dir;
    GameConfigData values;
    std::string error;
    EXPECT_FALSE(LoadConfigFile(dir / "absent.json", values, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // Loading a real file from the same folder shows that the failure above came from the absence
    // of the file.
    dir.Write("ok.json", R"({"areaId": "7"})");
    EXPECT_TRUE(LoadConfigFile(dir / "ok.json", values, error)) << error;
    EXPECT_EQ(values.areaId, "7");
}

TEST(ConfigFileTest, OnlyRegularFilesOfAtMostOneMebibyteAreRead) {
    testing::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that did not
    // check the kind of file could hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // One byte over the limit, 1048577 in all. The content is only brackets, so a loader that
    // parsed it would report nesting instead of size.
    dir.Write("huge.json", std::string((1 << 20) + 1, '['));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir / "fifo.json", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "huge.json", "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        GameConfigData values;
        std::string error;
        EXPECT_FALSE(LoadConfigFile(c.path, values, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ConfigFileTest, LogLevelsAreNamesInAnyCaseOrOneToFive) {
    // The level carries over between the calls. After "1" sets it to OFF, the two refused texts
    // must leave it there.
    Logger::LogLevel level = Logger::DEBUG;
    EXPECT_TRUE(ParseLogLevel("error", level));
    EXPECT_EQ(level, Logger::ERROR);
    EXPECT_TRUE(ParseLogLevel("1", level));
    EXPECT_EQ(level, Logger::OFF);
    EXPECT_FALSE(ParseLogLevel("6", level));
    EXPECT_FALSE(ParseLogLevel("", level));
    EXPECT_EQ(level, Logger::OFF);
}

}  // namespace
}  // namespace citadel::app
