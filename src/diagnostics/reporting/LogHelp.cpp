/*
 * Gathers device facts for reports and feeds the engine log into an error history. Init makes the
 * hidden object, Awake stores the instance, picks the platform's log object and starts listening,
 * and OnDestroy undoes the listening. InitDeviceInfo needs the logIns that Awake sets.
 */
#include "diagnostics/reporting/LogHelp.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "core/runtime/GameConfig.h"
#include "crypto/EncryptUtil.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"

namespace {

using citadel::engine::Application;
using citadel::engine::GameObject;
using Json = nlohmann::json;

citadel::engine::Handle<LogHelp> g_instance;

// Also sets os_name, but only off the phones; there it waits for InitDeviceInfo.
std::shared_ptr<BaseLog> PlatformLog(LogHelp& help) {
    switch (Application::platform()) {
        case citadel::engine::DevicePlatform::Android: return std::make_shared<AndroidLog>();
        case citadel::engine::DevicePlatform::IPhone: return std::make_shared<IOSLog>();
        default: help.os_name = "windows"; return std::make_shared<BaseLog>();
    }
}

const Json& Required(const Json& info, const char* key) {
    auto it = info.find(key);
    if (it == info.end()) throw citadel::ScriptError(std::string("InitDeviceInfo: the device information has no \"") + key + "\"");
    return *it;
}

// Strings come without their quotes and other values as JSON text, so a group_id of 2 or "2" both
// give "2".
std::string TextOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

LogHelp* LogHelp::instance() { return g_instance.Get(); }

void LogHelp::Init() {
    // This guard relies on Awake having stored the instance.
    if (instance()) return;
    GameObject* go = GameObject::Create("LogHelp");
    go->SetObjectFlags(citadel::engine::ObjectFlags::UnlistedUnsaved);
    KeepAcrossLoads(go);
    go->AddComponent<LogHelp>();
}

void LogHelp::Awake() {
    g_instance = this;
    logIns = PlatformLog(*this);
    // The listener holds a handle instead of a bare this and tests it for each line, so a line
    // that arrives without a live component is dropped.
    citadel::engine::Handle<LogHelp> self(this);
    _listener = citadel::engine::EngineLog::AddListener(
        [self](const std::string& condition, const std::string& stackTrace, citadel::engine::LogKind kind) {
            if (LogHelp* help = self.Get()) help->_OnLogError(condition, stackTrace, kind);
        });
}

void LogHelp::OnDestroy() {
    citadel::engine::EngineLog::RemoveListener(_listener);
    // Cleared only when it still points here, so that a different registered instance is kept.
    if (g_instance.Get() == this) g_instance = nullptr;
}

void LogHelp::_OnLogError(const std::string& condition, const std::string& stackTrace,
                          citadel::engine::LogKind type) {
    _errors.Record(condition, stackTrace, type);
}

void LogHelp::InitDeviceInfo() {
    Logger::Log("LogHelp:InitDeviceInfo() channel_id:{0}", channel_id);
    channel_id = logIns->GetChannelId();
    content = logIns->GetDeviceInfo();
    if (!content || content->empty()) return;
    // Parsing with exceptions off yields a discarded value for bad text, which becomes a
    // ScriptError below.
    const Json info = Json::parse(*content, nullptr, false);
    if (info.is_discarded() || !info.is_object())
        throw citadel::ScriptError("InitDeviceInfo: the device information is not a JSON object");
    udid = TextOf(Required(info, "udid"));
    device_model = TextOf(Required(info, "device_model"));
    os_ver = TextOf(Required(info, "os_ver"));
    const std::string group = TextOf(Required(info, "group_id"));
    const auto parsed = citadel::engine::ParseInt32(group);
    if (!parsed) throw citadel::ScriptError("InitDeviceInfo: group_id \"" + group + "\" is not an integer");
    group_id = *parsed;
    os_name = TextOf(Required(info, "os_name"));
    // Built from the udid, so it has to follow that assignment.
    logSign = Core::Utilities::EncryptUtil::md5(udid + GameConfig::clientSecret());
    // The one optional key: absent or null, it leaves mac_addr as it was.
    if (auto mac = info.find("mac_addr"); mac != info.end() && !mac->is_null()) mac_addr = TextOf(*mac);
    ip = GetIP(0).value_or("");
}

std::optional<std::string> LogHelp::GetIP(std::int32_t Addfam) {
    // Only 1 selects IPv6; every other value is taken as IPv4.
    const bool ipv6 = Addfam == 1;
    if (ipv6 && !citadel::engine::Device::SupportsIpv6()) return std::nullopt;
    std::string last;
    for (const auto& address : citadel::engine::Device::NetworkAddresses())
        if (address.ipv6 == ipv6) last = address.address;
    return last;
}

std::string LogHelp::GetCrtV() { return citadel::engine::Device::clipboardText(); }

std::string LogHelp::Md5Sum(const std::string& input) {
    std::string digest = Core::Utilities::EncryptUtil::Md5Sum(input);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return digest;
}
