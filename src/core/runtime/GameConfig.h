// The client's build and deployment configuration: one component in the
// first scene. Its creation publishes it as GameConfig::instance(), sets the
// log threshold, hands its content switches to the asset constants and its
// frame rate to the engine, and derives appVer and StreamingBundleVersion
// from the version text ("major.appVer.streaming[.more]").
//
// The scene's stored values are a GameConfigData record; its member
// initialisers are the defaults for values the scene does not store.
// Secrets (clientSecret, the GetFuncStr text) come from the build settings
// and are never logged. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/runtime/FunctionList.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

enum PlatformDataEnum : int {
    ENTest = 0,
    ENLoginOpenID = 1,
    ENReleaseAnd = 2,
    ENReleaseIOS = 3,
    ENReleaseAnd_20241202 = 4,
    ENReleaseIOS_20241202 = 5,
    ENAnd_Web = 6,
};

// The variants' names, in value order: the configuration file and the
// scripts both spell them so.
inline constexpr std::array<std::pair<const char*, PlatformDataEnum>, 7> kPlatformDataNames{{
    {"ENTest", ENTest},
    {"ENLoginOpenID", ENLoginOpenID},
    {"ENReleaseAnd", ENReleaseAnd},
    {"ENReleaseIOS", ENReleaseIOS},
    {"ENReleaseAnd_20241202", ENReleaseAnd_20241202},
    {"ENReleaseIOS_20241202", ENReleaseIOS_20241202},
    {"ENAnd_Web", ENAnd_Web},
}};

// The values a first scene stores for its configuration, in declaration order.
struct GameConfigData {
    bool useLocalAssets = true;
    bool uasAppSplit = false;
    bool useChangeSize = false;
    bool useChangeName = false;
    bool useXXtea = false;
    std::string xxTeaKeyStr;
    citadel::engine::Vector2 uiSize{0, 0};
    int frameRate = 30;
    std::string versionUrl;
    std::string versionUrl_backup;
    std::string remoteBundleUrl;
    std::string remoteBundleUrl_backup;
    bool isNewApp = false;
    std::string bundleVersion;
    std::string version = "1.0.1";
    float cameraLensRotation = -45;
    float cameraAngle = 34;
    float cameraOffsetY = 1;
    float cameraDistance = 18;
    Logger::LogLevel logLevel = Logger::DEBUG;
    bool useLog = true;
    bool isExamine = false;
    PlatformDataEnum platformTag = ENTest;
    std::string openid;
    std::string areaId;
    bool isPC = false;
};

class GameConfig : public citadel::engine::Component, public GameConfigData {
public:
    // The published configuration; nullptr before one is created (or after
    // it was destroyed).
    static GameConfig* instance();
    // Makes `config` the published configuration (nullptr: none is).
    static void Publish(GameConfig* config);

    // Makes the first scene's configuration object, named "Setting", whose
    // GameConfig holds `values` before its creation steps run.
    static GameConfig* Create(const GameConfigData& values = {});

    // The log-service secret shared by all instances: the build setting
    // "client_secret" until a script overwrites it.
    static std::string& clientSecret();

    // The framework's code level as scripts see it.
    static constexpr int csVersion = 10;

    std::uint32_t appVer() const { return _appVer; }
    std::uint32_t StreamingBundleVersion() const { return _streamingBundleVersion; }

    // Each logs "<Name> status=True|False" through the engine log first,
    // then switches: all three logs / the scripts' log / the engine log.
    static void SetAllLogStatus(bool status);
    static void SetLuaLog(bool status);
    static void SetCSharpLog(bool status);

    // Stores `level` in logLevel and as the logger threshold, unchecked.
    void SetLogLevel(Logger::LogLevel level);
    // 1 selects the lowest graphics tier, 3 the highest, anything else the middle.
    void SetGraphicsActiveTier(int level);
    // The fixed text of the build setting "func_str", read once and cached.
    std::string GetFuncStr() const;

    // The version text split at every "." (empty parts kept).
    static std::vector<std::string_view> SplitVersion(std::string_view version);
    // An unsigned decimal number of at most 32 bits (digits only), or nullopt.
    static std::optional<std::uint32_t> ParseVersionPart(std::string_view part);

    // Whether case-insensitive comparison in `culture` equates "i" and
    // U+0131 (dotless i): true except under Turkic casing (tr, az), where
    // "i" upper-cases to U+0130.
    static bool CultureEquatesDotlessI(std::string_view culture);

    // Services that take values from the configuration when it is created
    // (the asset constants take the content switches and xxTeaKeyStr) listen
    // here, registered before the first scene is made. They run after the
    // configuration is published, in the order added; a throwing listener is
    // logged and the others still run.
    static GameFramework::FunctionList<GameConfig&>& createListeners();

    // The scripting bridge's log switch, handed in by the Lua host when it
    // joins the client. Set from useLog on creation and by SetAllLogStatus
    // and SetLuaLog; empty until then.
    static void SetScriptLogSwitch(citadel::Callback<bool> logSwitch);

    std::string TypeName() const override { return "GameConfig"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Fills _appVer and _streamingBundleVersion; false (error logged) on a
    // malformed version, keeping what was parsed before the failing part.
    bool _ParseVersion();
    void _GuardCulture();

    std::uint32_t _appVer = 0;
    std::uint32_t _streamingBundleVersion = 0;
};
