/*
 * Sends a script's event to two receivers in turn: the static SendGameDataToSDK of the analytics
 * class behind the native bridge, then the log server. The map form is turned into JSON text and
 * joins the text form, so both share one path and one check for an empty type. Trouble with the
 * plug-in is logged and not passed on, so the log server still gets its turn.
 */
#include "diagnostics/reporting/DataAnalysisToSDK.h"

#include <exception>

#include "diagnostics/reporting/DataAnalysisToLogServer.h"
#include "platform/engine/EngineLog.h"
#include "platform/java/NativeBridge.h"
#include "platform/java/SimulatedDevice.h"

namespace {

using citadel::engine::EngineLog;
using citadel::java::NativeBridge;

constexpr const char* kPluginClass = citadel::java::kAnalyticsClass;

// A null "instance" and a NativeError from the lookup both read as "not there", so the caller has
// one case to handle.
bool FindPluginObject() {
    try {
        const auto object = NativeBridge::GetStatic(kPluginClass, "instance");
        return !std::holds_alternative<std::monostate>(object);
    } catch (const citadel::java::NativeError&) {
        return false;
    }
}

}  // namespace

DataAnalysisToSDK& DataAnalysisToSDK::Instantce() {
    static DataAnalysisToSDK instance;
    return instance;
}

std::string DataAnalysisToSDK::ToJsonText(const std::map<std::string, std::string>& sendDataDic) {
    std::string members;
    // Every member leaves a comma behind, so the last one is stripped below; an empty map gives
    // "{}".
    for (const auto& [key, value] : sendDataDic) members += "\"" + key + "\":\"" + value + "\",";
    while (!members.empty() && members.back() == ',') members.pop_back();
    return "{" + members + "}";
}

void DataAnalysisToSDK::SendGameDataToSDK(const std::string& infoType,
                                          const std::map<std::string, std::string>& sendDataDic) {
    SendGameDataToSDK(infoType, ToJsonText(sendDataDic));
}

void DataAnalysisToSDK::SendGameDataToSDK(const std::string& infoType, const std::string& jsonParam) {
    if (infoType.empty()) {
        EngineLog::LogError("SendGameDataToSDK infoType is null !");
        return;
    }
    AndroidSendGameDataToSDK(infoType, jsonParam);
    PostDatatToLogServer(infoType, jsonParam);
}

void DataAnalysisToSDK::AndroidSendGameDataToSDK(const std::string& infoType, const std::string& jsonParam) {
    // Only success is remembered: a plug-in that was missing is looked up again at the next event.
    if (!_javaObject) _javaObject = FindPluginObject();
    if (!_javaObject) {
        EngineLog::LogError(std::string("找不到 ") + kPluginClass);
        return;
    }
    try {
        NativeBridge::CallStatic(kPluginClass, "SendGameDataToSDK", {infoType, jsonParam});
    } catch (const citadel::java::NativeError& error) {
        EngineLog::LogError(std::string("SendGameDataToSDK: ") + error.what());
    }
}

void DataAnalysisToSDK::PostDatatToLogServer(const std::string& infoType, const std::string& jsonParam) {
    try {
        DataAnalysisToLogServer::Instance().PostDatatToLogServer(infoType, jsonParam);
    } catch (const std::exception& error) {
        EngineLog::LogError(std::string("DataAnalysisToLogServer.PostDatatToLogServer failed! error=") + error.what());
    }
}
