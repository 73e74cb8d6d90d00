/*
 * Describes the platform log classes and LogHelp to Lua. The log classes come first, with the base
 * ahead of the two that derive from it, and LogHelp then exposes its fields, the calls it forwards
 * to logIns and the error history. Scripts call Init and then reach the object through the
 * instance property.
 */
#include "diagnostics/reporting/LogHelp.h"
#include "diagnostics/reporting/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::diagnostics {

// Runs against one script state; the four classes share a single namespace object.
void Bind_LogHelp(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    // Bound before IOSLog and AndroidLog, which name it as their base.
    global.Class<BaseLog>("BaseLog")
        .Constructor<>()
        .Method("GetNetWorkState", &BaseLog::GetNetWorkState)
        .Method("GetDeviceInfo", &BaseLog::GetDeviceInfo)
        .Method("GetChannelId", &BaseLog::GetChannelId)
        .Method("SetSceneBrightness", &BaseLog::SetSceneBrightness)
        .Method("StartCopy", &BaseLog::StartCopy)
        .Method("StartUnzip", &BaseLog::StartUnzip)
        .Method("GetCopyStatus", &BaseLog::GetCopyStatus)
        .Method("GetCopyNum", &BaseLog::GetCopyNum);
    // Adds a constructor only; the methods come from the BaseLog binding through the second
    // template argument.
    global.Class<IOSLog, BaseLog>("IOSLog").Constructor<>();
    global.Class<AndroidLog, BaseLog>("AndroidLog").Constructor<>();
    // No constructor is bound, because LogHelp is an engine component that Init has to attach to
    // its object. The lambdas that ignore their LogHelp argument let scripts call the static
    // GetIP, GetCrtV and Md5Sum as methods on the instance. strBuilder has a getter only and
    // returns the same text as GetLogError. The methods forwarded to logIns need the object that
    // Awake stores there.
    global.Class<LogHelp>("LogHelp")
        .StaticProperty("instance", [] { return LogHelp::instance(); })
        .Function("Init", &LogHelp::Init)
        .Field("logIns", &LogHelp::logIns)
        .Field("device_model", &LogHelp::device_model)
        .Field("os_ver", &LogHelp::os_ver)
        .Field("mac_addr", &LogHelp::mac_addr)
        .Field("udid", &LogHelp::udid)
        .Field("app_ver", &LogHelp::app_ver)
        .Field("network", &LogHelp::network)
        .Field("os_name", &LogHelp::os_name)
        .Field("group_id", &LogHelp::group_id)
        .Field("app_channel", &LogHelp::app_channel)
        .Field("platform_tag", &LogHelp::platform_tag)
        .Field("content", &LogHelp::content)
        .Field("logSign", &LogHelp::logSign)
        .Field("ip", &LogHelp::ip)
        .Field("channel_id", &LogHelp::channel_id)
        .Property("strBuilder", [](const LogHelp& self) { return self.GetLogError(); })
        .Method("SetChannelID", &LogHelp::SetChannelID)
        .Method("InitDeviceInfo", &LogHelp::InitDeviceInfo)
        .Method("GetIP", [](const LogHelp&, std::int32_t family) { return LogHelp::GetIP(family); })
        .Method("SetPlatformTag", &LogHelp::SetPlatformTag)
        .Method("GetCrtV", [](const LogHelp&) { return LogHelp::GetCrtV(); })
        .Method("SetAppVer", &LogHelp::SetAppVer)
        .Method("GetNetworkState", &LogHelp::GetNetworkState)
        .Method("GetDeviceInfo", &LogHelp::GetDeviceInfo)
        .Method("SetSceneBrightness", &LogHelp::SetSceneBrightness)
        .Method("StartCopy", &LogHelp::StartCopy)
        .Method("StartUnzip", &LogHelp::StartUnzip)
        .Method("GetCopyStatus", &LogHelp::GetCopyStatus)
        .Method("GetCopyNum", &LogHelp::GetCopyNum)
        .Method("Md5Sum", [](const LogHelp&, const std::string& input) { return LogHelp::Md5Sum(input); })
        .Method("UpdateVersionHttpRequest", &LogHelp::UpdateVersionHttpRequest)
        .Method("LoadVersionHttpRequest", &LogHelp::LoadVersionHttpRequest)
        .Method("ActiveGameHttpRequest", &LogHelp::ActiveGameHttpRequest)
        .Method("SendMessageToPlatform", &LogHelp::SendMessageToPlatform)
        .Method("GetLogError", &LogHelp::GetLogError)
        .Method("ClearLogError", &LogHelp::ClearLogError);
}

}  // namespace citadel::diagnostics
