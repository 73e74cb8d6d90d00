// The simulated device's standard parts: the application's activity and the
// maker's notification and analytics plug-ins, as C++ stand-ins.
//
// The activity:
//   "initCallBackGameObject"(String objectName, String methodName): remembers
//     where its messages go (SimulatedDevice::Post sends there);
//   "callStringMethod"(String className, String methodName, String json) ->
//     String: the static method methodName(String) of the registered class
//     className, "" when there is none;
//   "GetTextureByStr"(String) -> byte[]: empty;
//   "GetSdkInitSuccess"() -> boolean: true;
//   "GetDevicesInfo"() -> String: this machine's model, system, cores and
//     memory as device information, with the engine's device identifier;
//   "GetNetworkState"() -> "wifi"; "GetCopyStatus"() -> ""; "GetCopyNum"()
//     -> 0; "StartCopy", "StartUnzip", "setSceneBrightness": accepted.
// "com.plov.plugins.LocalNotifier": "SetNotification",
//   "SetRepeatingNotification" and "CancelNotification" keep the pending
//   notifications by id (SimulatedDevice::PendingNotifications).
// "com.plov.plugins.DataAnalysisToSDK": the static field "instance" and
//   "SendGameDataToSDK"(String infoType, String json), which is recorded.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace citadel::java {

inline constexpr const char* kNotifierClass = "com.plov.plugins.LocalNotifier";
inline constexpr const char* kAnalyticsClass = "com.plov.plugins.DataAnalysisToSDK";

// A notification the simulated notifier holds.
struct SimulatedNotification {
    std::string title;
    std::string message;
    std::int64_t delayMs = 0;
    std::int64_t repeatMs = 0;  // 0 for a one-off
};

class SimulatedDevice {
public:
    // The object and method the activity was told to send to ("" before
    // "initCallBackGameObject").
    static const std::string& CallbackObject();
    static const std::string& CallbackMethod();
    // Sends `message` as the activity does, to the object and method it was
    // given; false before it was given one.
    static bool Post(std::string message);

    static const std::map<std::int32_t, SimulatedNotification>& PendingNotifications();
};

// Registers the parts above with the bridge (NativeBridge::SetSide does).
void InstallSimulatedDevice();

}  // namespace citadel::java
