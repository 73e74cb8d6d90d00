/*
 * Exposes the configuration class and its platform enum to one script state. Fields bind straight
 * to members, so a script write changes the object that native code reads, while lambdas adapt
 * what is not a plain member of an instance. Scripts get at the object through the static instance
 * properties, since they cannot construct one.
 */
#include "core/runtime/GameConfig.h"
#include "core/runtime/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::core {

// Both instance and _instance read GameConfig::instance(), but only _instance has a setter, which
// goes through GameConfig::Publish. The clientSecret setter assigns through the reference its
// accessor returns, so native code sees the new value at once. csVersion belongs to the class, and
// its lambda ignores the object it is given so that scripts can read it like an instance property.
// The quoted names are what scripts look up, so renaming a C++ member must leave its string
// unchanged.
void Bind_GameConfig(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    global.Enum("PlatformDataEnum", kPlatformDataNames);
    // No constructor: scripts cannot create a configuration.
    global.Class<GameConfig>("GameConfig")
        .StaticProperty("clientSecret", [] { return GameConfig::clientSecret(); },
                        [](std::string value) { GameConfig::clientSecret() = std::move(value); })
        .Field("useLocalAssets", &GameConfig::useLocalAssets)
        .Field("uasAppSplit", &GameConfig::uasAppSplit)
        .Field("useChangeSize", &GameConfig::useChangeSize)
        .Field("useChangeName", &GameConfig::useChangeName)
        .Field("useXXtea", &GameConfig::useXXtea)
        .Field("xxTeaKeyStr", &GameConfig::xxTeaKeyStr)
        .Field("uiSize", &GameConfig::uiSize)
        .Field("frameRate", &GameConfig::frameRate)
        .Field("versionUrl", &GameConfig::versionUrl)
        .Field("versionUrl_backup", &GameConfig::versionUrl_backup)
        .Field("remoteBundleUrl", &GameConfig::remoteBundleUrl)
        .Field("remoteBundleUrl_backup", &GameConfig::remoteBundleUrl_backup)
        .Field("isNewApp", &GameConfig::isNewApp)
        .Field("bundleVersion", &GameConfig::bundleVersion)
        .Field("version", &GameConfig::version)
        .Field("cameraLensRotation", &GameConfig::cameraLensRotation)
        .Field("cameraAngle", &GameConfig::cameraAngle)
        .Field("cameraOffsetY", &GameConfig::cameraOffsetY)
        .Field("cameraDistance", &GameConfig::cameraDistance)
        .Field("logLevel", &GameConfig::logLevel)
        .Field("useLog", &GameConfig::useLog)
        .Field("isExamine", &GameConfig::isExamine)
        .Field("platformTag", &GameConfig::platformTag)
        .Field("openid", &GameConfig::openid)
        .Field("areaId", &GameConfig::areaId)
        .Field("isPC", &GameConfig::isPC)
        .StaticProperty("instance", [] { return GameConfig::instance(); })
        .StaticProperty("_instance", [] { return GameConfig::instance(); }, &GameConfig::Publish)
        .Property("csVersion", [](const GameConfig&) { return GameConfig::csVersion; })
        .Property("appVer", &GameConfig::appVer)
        .Property("StreamingBundleVersion", &GameConfig::StreamingBundleVersion)
        .Function("SetAllLogStatus", &GameConfig::SetAllLogStatus)
        .Function("SetLuaLog", &GameConfig::SetLuaLog)
        .Function("SetCSharpLog", &GameConfig::SetCSharpLog)
        .Method("SetLogLevel", &GameConfig::SetLogLevel)
        .Method("SetGraphicsActiveTier", &GameConfig::SetGraphicsActiveTier)
        .Method("GetFuncStr", &GameConfig::GetFuncStr);
}

}  // namespace citadel::core
