/*
 * Posts selected launch and login events to the log server as form data, until the device has
 * joined the game world. PostDatatToLogServer filters the event type, checks a per-device flag in
 * the settings store, fills the record and starts Upload as a task on the launch component. The
 * join event sets that flag, which ends further uploads under the same device id. Upload runs
 * across frames and only logs its outcome.
 */
#include "diagnostics/reporting/DataAnalysisToLogServer.h"

#include <chrono>
#include <utility>
#include <vector>

#include "core/bridge/ReflechInvoke.h"
#include "core/runtime/GameConfig.h"
#include "core/runtime/LaunchSequence.h"
#include "diagnostics/reporting/DataAnalysisToSDK.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "platform/engine/Task.h"
#include "platform/http/HttpClient.h"

namespace {

using citadel::engine::EngineLog;

// The event types the server hears, as the scripts currently name them.
std::vector<const std::string*> ForwardedTypes(const DataAnalysisToSDK& sdk) {
    // The pointers lead to the live fields of the shared object, and the list is rebuilt for each
    // check, so a type renamed by a script counts from the next event on.
    return {&sdk.DataType_InstallApp,         &sdk.DataType_ExtractDataStart,  &sdk.DataType_ExtractDataFinish,
            &sdk.DataType_GetGameVersionData, &sdk.DataType_StartDownResource, &sdk.DataType_FirstByteDown,
            &sdk.DataType_DownResourceHalf,   &sdk.DataType_FinishDownResource, &sdk.DataType_ExtractUPKStart,
            &sdk.DataType_ExtractUPKHalf,     &sdk.DataType_ExtractUPKFinish,   &sdk.DataType_PreloadFinish,
            &sdk.DataType_OpenStartGameScreen, &sdk.DataType_SDKLoginSuccess,   &sdk.DataType_ClickGoToGameBtn,
            &sdk.DataType_CreateCharacter,    &sdk.DataType_SuccessJoinGameWorld};
}

// Fills "{0}".."{n}" in order.
std::string FillNumbered(std::string format, const std::vector<std::string>& values) {
    // One pass per value: "{0}-{1}" with the values a and b becomes "a-{1}" and then "a-b". A
    // value whose mark is absent is dropped.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text; otherwise a value that contains its own
        // mark, such as "{0}" for mark 0, would be replaced forever.
        for (std::size_t at = format.find(mark); at != std::string::npos; at = format.find(mark, at + values[i].size()))
            format.replace(at, mark.size(), values[i]);
    }
    return format;
}

// The options are taken by value so that they live in the coroutine frame; a reference to the
// caller's local would dangle after the first wait.
citadel::engine::Task Upload(citadel::http::RequestOptions options) {
    co_await citadel::engine::WaitForFrames{1};
    citadel::http::HttpRequest request = citadel::http::HttpClient::Shared().Start(options);
    // Polled by frames rather than with a predicate: GCC 12 mishandles
    // lambdas with captures inside a co_await expression.
    while (!request.IsDone()) co_await citadel::engine::WaitForFrames{1};
    if (request.Succeeded())
        EngineLog::Log("DataAnalysisToLogServer PostData Form upload complete!");
    else
        EngineLog::LogError("DataAnalysisToLogServer PostData() \nerrorMsg=" + request.Error());
}

}  // namespace

DataAnalysisToLogServer& DataAnalysisToLogServer::Instance() {
    // Built on first use; the language makes this initialization happen once even with concurrent
    // callers.
    static DataAnalysisToLogServer instance;
    return instance;
}

std::string DataAnalysisToLogServer::LogURL() const {
    return citadel::engine::BuildSettings::Get("analytics_base_url") + "/logUpload";
}

bool DataAnalysisToLogServer::CheckCanSendDataType(const std::string& infoType) {
    for (const std::string* type : ForwardedTypes(DataAnalysisToSDK::Instantce()))
        if (*type == infoType) return true;
    return false;
}

// Reads the flag that PostDatatToLogServer stores as 1 under the device id; a missing entry counts
// as 0.
bool DataAnalysisToLogServer::CheckIsSuccessfulUser() {
    return citadel::engine::SettingsStore::Default().GetInt(GetDeviceId(), 0) == 1;
}

// Gives an empty id while the bridge is missing, the SDK is not initialized or the query throws,
// so asking early does not fail the caller. The result can therefore change from empty to the real
// id during a launch.
std::string DataAnalysisToLogServer::GetDeviceId() {
    GameFramework::ReflechInvoke* bridge = GameFramework::ReflechInvoke::Instance();
    if (!bridge) return "";
    try {
        if (!bridge->GetSdkInitSuccess()) return "";
    } catch (const std::exception&) {
        return "";
    }
    return citadel::engine::Device::id();
}

std::int32_t DataAnalysisToLogServer::GetNowTimestamp() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits of the seconds, so values up to 2147483647 come out unchanged and
    // 2147483648 comes out negative.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

void DataAnalysisToLogServer::PostDatatToLogServer(const std::string& infoType, const std::string& jsonParam) {
    if (infoType.empty() || !CheckCanSendDataType(infoType)) return;
    // Read once, so that the flag test, the record and the flag written at the end all use the
    // same id even if the SDK finishes initializing in between.
    const std::string deviceId = GetDeviceId();
    citadel::engine::SettingsStore& settings = citadel::engine::SettingsStore::Default();
    if (settings.GetInt(deviceId, 0) == 1) return;
    EngineLog::Log("PostData  infoType=" + infoType + " ; jsonParam=" + jsonParam);

    const GameConfig* config = GameConfig::instance();
    // The position in this list is the mark number: 0 the time, 1 the device id, 2 the model, 3
    // the version, 4 the fixed text. Reordering it means changing formInfoContent as well.
    const std::string record = FillNumbered(formInfoContent, {std::to_string(GetNowTimestamp()), deviceId,
                                                              citadel::engine::Device::model(),
                                                              config ? config->version : "0.0.0", "FullAndroid"});
    citadel::http::RequestOptions options;
    options.url = LogURL();
    // The outer braces are added after filling, so the template holds only what goes between them.
    options.postBody = citadel::http::EncodeForm({{"dataType", infoType}, {"data", "{" + record + "}"}});
    options.sink = citadel::http::BodySink::None;
    citadel::engine::Component* launcher = LaunchSequence::Launcher();
    // Throwing here leaves the flag untouched, so a join event without a launcher does not end the
    // uploads.
    if (!launcher) throw citadel::ScriptError("no launch component runs the upload");
    launcher->StartTask(Upload(std::move(options)));

    // Written after the task is started, not when the upload completes. The join record itself
    // still goes out because the flag was tested earlier in this call.
    if (infoType == DataAnalysisToSDK::Instantce().DataType_SuccessJoinGameWorld) settings.SetInt(deviceId, 1);
}
