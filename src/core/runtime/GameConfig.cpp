/*
 * Holds the client's single published configuration and applies its values when the component is
 * created. Create fills an inactive object and then activates it, which leads into Awake; that
 * publishes the instance, runs the listeners, sets the script log and the frame rate, and parses
 * the version. The instance handle, the script log switch and the listener list are shared
 * statics, so listeners and the log switch must be set before Awake to be reached by it. The
 * static log setters work with or without a published instance.
 */
#include "core/runtime/GameConfig.h"

#include <cctype>
#include <string>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Numbers.h"

using citadel::engine::Application;
using citadel::engine::EngineLog;

namespace {

citadel::engine::Handle<GameConfig> g_instance;

// Built on first use, so the switch can be set before this file's own statics are initialised.
citadel::Callback<bool>& ScriptLogSwitch() {
    static citadel::Callback<bool> logSwitch;
    return logSwitch;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

GameConfig* GameConfig::instance() { return g_instance.Get(); }

void GameConfig::Publish(GameConfig* config) { g_instance = config; }

GameConfig* GameConfig::Create(const GameConfigData& values) {
    // The object is inactive while the stored values go in, so that the
    // creation steps (Awake) see them, as they see a loaded scene's values.
    auto* go = citadel::engine::GameObject::Create("Setting");
    go->SetActive(false);
    auto* config = go->AddComponent<GameConfig>();
    // Assigns only the GameConfigData part; the component base and the parsed version numbers stay
    // untouched.
    static_cast<GameConfigData&>(*config) = values;
    go->SetActive(true);
    return config;
}

std::string& GameConfig::clientSecret() {
    // The build setting is read on the first call only, so a value later written through the
    // returned reference is not overwritten.
    static std::string secret = citadel::engine::BuildSettings::Get("client_secret");
    return secret;
}

GameFramework::FunctionList<GameConfig&>& GameConfig::createListeners() {
    static GameFramework::FunctionList<GameConfig&> listeners;
    return listeners;
}

void GameConfig::SetScriptLogSwitch(citadel::Callback<bool> logSwitch) { ScriptLogSwitch() = std::move(logSwitch); }

// The order counts. The threshold is set first so that it already applies while listeners run, and
// the instance is published before them so that they can call instance(). A malformed version ends
// the method early: the object is then not kept across scene loads and the culture is left as it
// was.
void GameConfig::Awake() {
    Logger::level.store(logLevel);
    g_instance = this;
    createListeners().Call(*this);
    ScriptLogSwitch()(useLog);
    Application::SetTargetFrameRate(frameRate);
    if (!_ParseVersion()) return;
    KeepAcrossLoads(this);
    _GuardCulture();
}

void GameConfig::OnDestroy() {
    // Withdraws the instance only if it is still this one, so destroying an older configuration
    // does not unpublish its replacement.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void GameConfig::SetAllLogStatus(bool status) {
    EngineLog::Log(std::string("SetAllLogStatus status=") + citadel::engine::BoolText(status));
    // Without a published configuration only the stored flag is skipped; both switches below still
    // change.
    if (GameConfig* config = instance()) config->useLog = status;
    ScriptLogSwitch()(status);
    EngineLog::SetEnabled(status);
}

void GameConfig::SetLuaLog(bool status) {
    EngineLog::Log(std::string("SetLuaLog status=") + citadel::engine::BoolText(status));
    if (GameConfig* config = instance()) config->useLog = status;
    ScriptLogSwitch()(status);
}

void GameConfig::SetCSharpLog(bool status) {
    EngineLog::Log(std::string("SetCSharpLog status=") + citadel::engine::BoolText(status));
    EngineLog::SetEnabled(status);
}

void GameConfig::SetLogLevel(Logger::LogLevel level) {
    logLevel = level;
    Logger::level.store(level);
}

void GameConfig::SetGraphicsActiveTier(int level) {
    using citadel::engine::Graphics;
    using citadel::engine::GraphicsTier;
    Graphics::SetActiveTier(level == 1 ? GraphicsTier::Tier1 : level == 3 ? GraphicsTier::Tier3 : GraphicsTier::Tier2);
}

std::string GameConfig::GetFuncStr() const {
    static const std::string text = citadel::engine::BuildSettings::Get("func_str");
    return text;
}

// The returned views point into the caller's text, which must outlive them. "1..2" gives "1", ""
// and "2"; an empty text gives one empty part, so the result is never empty.
std::vector<std::string_view> GameConfig::SplitVersion(std::string_view version) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = version.find('.');
        // Without a further dot the count is npos, and substr then returns the whole remainder.
        parts.push_back(version.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        version.remove_prefix(dot + 1);
    }
}

std::optional<std::uint32_t> GameConfig::ParseVersionPart(std::string_view part) {
    // Ten digits are enough for 4294967295, and the largest ten-digit value, 9999999999, fits in
    // 64 bits, so the loop cannot overflow. Leading zeros count towards the ten.
    if (part.empty() || part.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Catches ten-digit numbers beyond 32 bits, such as 4294967296, before the cast would wrap
    // them to 0.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The default "1.0.1" gives _appVer 0 and _streamingBundleVersion 1. The first part is never
// checked, and parts after the third are ignored. With "1.7.x" _appVer becomes 7 before the third
// part fails.
bool GameConfig::_ParseVersion() {
    const auto parts = SplitVersion(version);
    const auto fail = [this](const char* why) {
        EngineLog::LogError("GameConfig: version \"" + version + "\" " + why);
        return false;
    };
    if (parts.size() < 2) return fail("has no second part");
    const auto app = ParseVersionPart(parts[1]);
    if (!app) return fail("has a second part that is not an unsigned 32-bit number");
    _appVer = *app;
    if (parts.size() < 3) return fail("has no third part");
    const auto streaming = ParseVersionPart(parts[2]);
    if (!streaming) return fail("has a third part that is not an unsigned 32-bit number");
    _streamingBundleVersion = *streaming;
    return true;
}

// Case-insensitive comparison upper-cases both sides: "i" and U+0131 both
// become "I" except under Turkic casing, where "i" becomes U+0130.
bool GameConfig::CultureEquatesDotlessI(std::string_view culture) {
    const std::string lower = LowerAscii(culture);
    // Keeps only the language: "tr-TR" becomes "tr-tr" and then "tr". A name without a separator
    // is compared whole.
    const std::string language = lower.substr(0, lower.find_first_of("-_"));
    return language != "tr" && language != "az";
}

void GameConfig::_GuardCulture() {
    if (!CultureEquatesDotlessI(Application::cultureName())) Application::SetCultureName("en-US");
}
