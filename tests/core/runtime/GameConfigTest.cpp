/*
 * Checks how a config object is created from plain values and how its setters change log, frame
 * rate, graphics and culture state outside it. Creation publishes the object as instance() even
 * when its version text is malformed, but such a text ends creation early, before the object is
 * kept across scene loads and before the culture is checked. Listeners and the script log switch
 * are static hooks that have to be installed before Create in order to be called by it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime/GameConfig.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/SceneManager.h"

using citadel::engine::Application;
using citadel::engine::EngineLog;
using citadel::engine::LogKind;

namespace {

class GameConfigTest : public citadel::testing::EngineTest {
protected:
    // The listeners and the script log switch capture local variables of the test bodies by
    // reference. Left in place, they would be called by a later test's Create when those variables
    // are gone. The engine log is switched on again because other tests look for lines in it.
    ~GameConfigTest() override {
        GameConfig::createListeners().Clear();
        GameConfig::SetScriptLogSwitch({});
        EngineLog::SetEnabled(true);
        Logger::level.store(Logger::DEBUG);
    }
    // Leaves the other values at their defaults, so that only the version text decides how far
    // creation gets.
    static GameConfig* Make(const std::string& version) {
        GameConfigData values;
        values.version = version;
        return GameConfig::Create(values);
    }
};

TEST_F(GameConfigTest, TheVersionTextGivesAppVerAndStreamingBundleVersion) {
    struct Case {
        const char* version;
        std::uint32_t appVer;
        std::uint32_t streaming;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"1.0.1", 0, 1, true},
        {"3.12.7.9", 12, 7, true},
        {"x.4294967295.0", 4294967295u, 0, true},  // part 0 is not read
        {"1.2", 2, 0, false},                      // part 1 parsed before part 2 is missed
        {"1.2.", 2, 0, false},                     // empty parts are kept, and are not numbers
        {"1", 0, 0, false},
        {"1.-2.3", 0, 0, false},
        {"1.4294967296.3", 0, 0, false},           // beyond 32 bits
        {"1.2.x", 2, 0, false},
        {"1. 2.3", 0, 0, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the error count below belongs to this version text alone.
        log.Clear();
        const GameConfig* config = Make(c.version);
        EXPECT_EQ(config->appVer(), c.appVer) << c.version;
        EXPECT_EQ(config->StreamingBundleVersion(), c.streaming) << c.version;
        EXPECT_EQ(log.Count(LogKind::Error), c.valid ? 0u : 1u) << c.version;
        // A valid version lets creation finish: the object survives scene loads.
        EXPECT_EQ(config->gameObject()->scene() == citadel::engine::SceneManager::KeptScene(), c.valid)
            << c.version;
        // Holds for the malformed texts too, so code that reads instance() can meet a config whose
        // creation stopped halfway.
        EXPECT_EQ(GameConfig::instance(), config) << c.version;
    }
}

// The listener runs when instance() already returns the new object, and before the script log
// switch receives useLog. It gets a mutable reference, so it sees the config itself and not a
// copy.
TEST_F(GameConfigTest, CreationPublishesAndHandsItsValuesOnInOrder) {
    std::vector<std::string> seen;
    GameConfig::createListeners().Add(citadel::Callback<GameConfig&>([&](GameConfig& config) {
        seen.push_back("listener published=" + std::string(GameConfig::instance() == &config ? "yes" : "no") +
                       " key=[" + config.xxTeaKeyStr + "]");
    }));
    GameConfig::SetScriptLogSwitch(citadel::Callback<bool>([&](bool on) {
        seen.push_back(std::string("script log ") + citadel::engine::BoolText(on));
    }));
    EXPECT_EQ(GameConfig::instance(), nullptr);
    GameConfigData values;
    values.logLevel = Logger::ERROR;
    values.frameRate = 45;
    values.useLog = false;
    const GameConfig* config = GameConfig::Create(values);
    EXPECT_EQ(config->name(), "Setting");
    EXPECT_EQ(Logger::level.load(), Logger::ERROR);
    EXPECT_EQ(Application::targetFrameRate(), 45);
    EXPECT_EQ(seen, (std::vector<std::string>{"listener published=yes key=[]", "script log False"}));
    EXPECT_EQ(GameConfig::csVersion, 10);

    // A later instance replaces the earlier one.
    const GameConfig* second = GameConfig::Create();
    EXPECT_EQ(GameConfig::instance(), second);
}

// Create without an argument takes the same defaults as a GameConfigData left untouched. The
// camera values are whole numbers that a float holds exactly, so comparing with == is enough.
TEST_F(GameConfigTest, TheDefaultsAreTheConstructorValues) {
    const GameConfig* config = GameConfig::Create();
    EXPECT_TRUE(config->useLocalAssets);
    EXPECT_EQ(config->frameRate, 30);
    EXPECT_EQ(config->version, "1.0.1");
    EXPECT_EQ(config->cameraLensRotation, -45.0f);
    EXPECT_EQ(config->cameraAngle, 34.0f);
    EXPECT_EQ(config->cameraOffsetY, 1.0f);
    EXPECT_EQ(config->cameraDistance, 18.0f);
    EXPECT_EQ(config->logLevel, Logger::DEBUG);
    EXPECT_TRUE(config->useLog);
    EXPECT_EQ(config->platformTag, ENTest);
    EXPECT_FALSE(config->isNewApp);
    EXPECT_EQ(config->xxTeaKeyStr, "");
}

// SetLuaLog changes useLog and calls the script switch but leaves the engine log alone;
// SetCSharpLog does the reverse; SetAllLogStatus changes all three.
TEST_F(GameConfigTest, LogSwitchesWriteTheirLineFirstAndChangeOnlyTheirSwitches) {
    bool scriptLog = true;
    GameConfig::SetScriptLogSwitch(citadel::Callback<bool>([&](bool on) { scriptLog = on; }));
    GameConfig* config = GameConfig::Create();

    GameConfig::SetLuaLog(false);
    EXPECT_TRUE(log.Contains("SetLuaLog status=False"));
    EXPECT_FALSE(config->useLog);
    EXPECT_FALSE(scriptLog);
    EXPECT_TRUE(EngineLog::IsEnabled());

    // The line has to be written before the switch is thrown, or switching off would swallow its
    // own message.
    GameConfig::SetCSharpLog(false);
    EXPECT_TRUE(log.Contains("SetCSharpLog status=False"));
    EXPECT_FALSE(EngineLog::IsEnabled());
    GameConfig::SetLuaLog(true);  // written while the engine log is off: dropped
    EXPECT_FALSE(log.Contains("SetLuaLog status=True"));
    EXPECT_TRUE(config->useLog);
    EXPECT_TRUE(scriptLog);

    // The engine log must be on again here, or the first line of SetAllLogStatus would be dropped
    // like the one above.
    GameConfig::SetCSharpLog(true);
    log.Clear();
    GameConfig::SetAllLogStatus(false);
    EXPECT_TRUE(log.Contains("SetAllLogStatus status=False"));
    EXPECT_FALSE(config->useLog);
    EXPECT_FALSE(scriptLog);
    EXPECT_FALSE(EngineLog::IsEnabled());
    GameConfig::SetAllLogStatus(true);
    EXPECT_TRUE(config->useLog && scriptLog && EngineLog::IsEnabled());
}

// The value goes into the config and into the shared Logger::level without clamping, so a caller
// that needs a valid level has to check it beforehand.
TEST_F(GameConfigTest, SetLogLevelStoresAnyValueUnchecked) {
    GameConfig* config = GameConfig::Create();
    config->SetLogLevel(static_cast<Logger::LogLevel>(9));
    EXPECT_EQ(static_cast<int>(config->logLevel), 9);
    EXPECT_EQ(Logger::level.load(), 9);
    config->SetLogLevel(Logger::INFO);
    EXPECT_EQ(Logger::level.load(), Logger::INFO);
}

// Values out of range are not clamped to the nearest tier: 4 gives Tier2 rather than Tier3, and 0
// gives Tier2 rather than Tier1.
TEST_F(GameConfigTest, GraphicsTiersMapOneAndThreeAndEverythingElseToTheMiddle) {
    using citadel::engine::Graphics;
    using citadel::engine::GraphicsTier;
    GameConfig* config = GameConfig::Create();
    const std::vector<std::pair<int, GraphicsTier>> cases = {
        {1, GraphicsTier::Tier1}, {3, GraphicsTier::Tier3}, {2, GraphicsTier::Tier2},
        {0, GraphicsTier::Tier2}, {-1, GraphicsTier::Tier2}, {4, GraphicsTier::Tier2},
    };
    for (const auto& [level, tier] : cases) {
        config->SetGraphicsActiveTier(level);
        EXPECT_EQ(Graphics::activeTier(), tier) << level;
    }
}

TEST_F(GameConfigTest, ATurkicCultureIsReplacedByEnUsAndOthersAreKept) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tr-TR", "en-US"}, {"az-Latn-AZ", "en-US"}, {"fr-FR", "fr-FR"}, {"en-US", "en-US"}, {"zh_CN", "zh_CN"},
    };
    for (const auto& [culture, after] : cases) {
        Application::SetCultureName(culture);
        GameConfig::Create();
        EXPECT_EQ(Application::cultureName(), after) << culture;
    }
    // A malformed version stops creation before the guard.
    Application::SetCultureName("tr-TR");
    Make("1.2");
    EXPECT_EQ(Application::cultureName(), "tr-TR");
}

// Equality alone would also hold if both sides were empty, so the length and the non-empty check
// are needed beside it. clientSecret is static and is read here before the test creates a config.
TEST_F(GameConfigTest, SecretsComeFromTheBuildSettings) {
    EXPECT_EQ(GameConfig::clientSecret(), citadel::engine::BuildSettings::Get("client_secret"));
    EXPECT_EQ(GameConfig::clientSecret().size(), 32u);
    const GameConfig* config = GameConfig::Create();
    EXPECT_EQ(config->GetFuncStr(), citadel::engine::BuildSettings::Get("func_str"));
    EXPECT_FALSE(config->GetFuncStr().empty());
}

}  // namespace
