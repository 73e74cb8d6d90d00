/*
 * Implements the simulated phone as functions that the bridge calls by name. Installing it clears
 * the one shared state object, then registers the activity's methods and the two plug-in classes
 * with NativeBridge. Calls then arrive through the bridge with their arguments in a vector, and
 * handlers that depend on those arguments check them and throw NativeError on a mismatch. What one
 * call stores is used later: the callback target set by a script decides where Post sends, and the
 * notification calls edit a map that tests can read.
 */
#include "platform/java/SimulatedDevice.h"

#include <utility>
#include <vector>

#include <thread>

#include "platform/engine/Device.h"
#include "platform/engine/EngineLog.h"
#include "platform/java/NativeBridge.h"

namespace citadel::java {
namespace {

using Args = std::vector<NativeValue>;

struct DeviceState {
    std::string callbackObject;
    std::string callbackMethod;
    std::map<std::int32_t, SimulatedNotification> notifications;
};

// Built on first use and kept until the program ends, so the references handed out by the
// accessors stay valid even when a reinstall assigns fresh contents.
DeviceState& State() {
    static DeviceState state;
    return state;
}

// The type must match exactly, with no numeric conversion: a 32-bit integer where 64 bits are
// expected throws. The index counts from zero but the message from one, so index 1 is reported as
// "argument 2".
template <class T>
T Arg(const Args& args, std::size_t index, const char* method) {
    if (index >= args.size() || !std::holds_alternative<T>(args[index]))
        throw NativeError(std::string(method) + ": argument " + std::to_string(index + 1) + " has the wrong type");
    return std::get<T>(args[index]);
}

void RequireCount(const Args& args, std::size_t count, const char* method) {
    if (args.size() != count)
        throw NativeError(std::string(method) + " takes " + std::to_string(count) + " arguments, got " +
                          std::to_string(args.size()));
}

NativeValue InitCallBackGameObject(const Args& args) {
    RequireCount(args, 2, "initCallBackGameObject");
    State().callbackObject = Arg<std::string>(args, 0, "initCallBackGameObject");
    State().callbackMethod = Arg<std::string>(args, 1, "initCallBackGameObject");
    return {};
}

NativeValue CallStringMethod(const Args& args) {
    RequireCount(args, 3, "callStringMethod");
    const auto className = Arg<std::string>(args, 0, "callStringMethod");
    const auto methodName = Arg<std::string>(args, 1, "callStringMethod");
    try {
        // Goes back through the bridge, handing on the third argument with its type unchecked
        // here. A null or non-text result becomes "".
        return AsText(NativeBridge::CallStatic(className, methodName, {args[2]}));
    } catch (const NativeError& error) {
        // This also catches a NativeError thrown inside the called method, not just a failed
        // lookup; the script sees "" and only the log tells the cases apart. Errors from the
        // checks above the try still reach the caller.
        engine::EngineLog::LogWarning(std::string("callStringMethod: ") + error.what());
        return std::string();
    }
}

// The device information the activity reports: this machine as a phone.
std::string DeviceInformation() {
    // Five fields, each closed by '#', including the last. The thread count may be 0 when the
    // library cannot determine it.
    const std::string model = "citadel#" + engine::Device::model() + "#" + engine::Device::operatingSystem() + "#" +
                              std::to_string(std::thread::hardware_concurrency()) + "#" +
                              std::to_string(engine::Device::memoryMegabytes()) + "#";
    std::string text = "{\"group_id\":2,\"device_model\":\"";
    // A quote or backslash would end or escape the JSON string early, so each is replaced by an
    // underscore.
    for (const char c : model) text += (c == '"' || c == '\\') ? '_' : c;
    text += "\",\"mac_addr\":\"02:00:00:00:00:00\",\"udid\":\"" + engine::Device::id() +
            "\",\"os_name\":\"android\",\"os_ver\":\"simulated\"}";
    return text;
}

NativeValue Nothing(const Args&) { return {}; }

// These handlers ignore their arguments, so any number and type is accepted.
void InstallLogMethods() {
    NativeBridge::RegisterActivityMethod("StartCopy", &Nothing);
    NativeBridge::RegisterActivityMethod("StartUnzip", &Nothing);
    NativeBridge::RegisterActivityMethod("GetCopyStatus", [](const Args&) -> NativeValue { return std::string(); });
    NativeBridge::RegisterActivityMethod("GetCopyNum", [](const Args&) -> NativeValue { return std::int32_t{0}; });
    NativeBridge::RegisterActivityMethod("GetDevicesInfo", [](const Args&) -> NativeValue { return DeviceInformation(); });
    NativeBridge::RegisterActivityMethod("GetNetworkState", [](const Args&) -> NativeValue { return std::string("wifi"); });
    NativeBridge::RegisterActivityMethod("setSceneBrightness", &Nothing);
}

void InstallActivity() {
    NativeBridge::RegisterActivityMethod("initCallBackGameObject", &InitCallBackGameObject);
    NativeBridge::RegisterActivityMethod("callStringMethod", &CallStringMethod);
    NativeBridge::RegisterActivityMethod("GetTextureByStr", [](const Args& args) -> NativeValue {
        RequireCount(args, 1, "GetTextureByStr");
        // An empty array, which is distinct from null; the argument is counted but its type is not
        // checked.
        return NativeBytes{};
    });
    NativeBridge::RegisterActivityMethod("GetSdkInitSuccess", [](const Args& args) -> NativeValue {
        RequireCount(args, 0, "GetSdkInitSuccess");
        return true;
    });
    InstallLogMethods();
}

// Both notification calls take 13 arguments and start (id, delayMs, title,
// message, message); the repeating one has its interval at index 5.
//   SetNotification(id, delayMs, title, message, message, sound, vibrate,
//     lights, bigIcon, bigIcon, colour, mode, activity);
//   SetRepeatingNotification(id, delayMs, title, message, message,
//     repeatMs, sound, vibrate, lights, bigIcon, bigIcon, colour, activity).
NativeValue Schedule(const Args& args, const char* method, bool repeating) {
    // Only the leading arguments and the interval are read; the rest are merely counted.
    RequireCount(args, 13, method);
    SimulatedNotification n;
    n.delayMs = Arg<std::int64_t>(args, 1, method);
    n.title = Arg<std::string>(args, 2, method);
    n.message = Arg<std::string>(args, 3, method);
    // In the one-off call index 5 is the sound argument, so it is left unread and repeatMs stays
    // 0.
    if (repeating) n.repeatMs = Arg<std::int64_t>(args, 5, method);
    // Stored last, so a wrongly typed argument throws before the map changes. Scheduling an id
    // again replaces its entry. No timer runs here: an entry stays until it is cancelled or the
    // device is reinstalled.
    State().notifications.insert_or_assign(Arg<std::int32_t>(args, 0, method), std::move(n));
    return {};
}

void InstallNotifier() {
    NativeClass notifier(kNotifierClass);
    notifier.StaticMethod("SetNotification", [](const Args& args) { return Schedule(args, "SetNotification", false); })
        .StaticMethod("SetRepeatingNotification",
                      [](const Args& args) { return Schedule(args, "SetRepeatingNotification", true); })
        .StaticMethod("CancelNotification", [](const Args& args) -> NativeValue {
            RequireCount(args, 1, "CancelNotification");
            // Cancelling an id that is not pending does nothing.
            State().notifications.erase(Arg<std::int32_t>(args, 0, "CancelNotification"));
            return {};
        });
    NativeBridge::RegisterClass(std::move(notifier));
}

void InstallAnalytics() {
    NativeClass analytics(kAnalyticsClass);
    // The plug-in's object: the calls on it are static calls of its class here.
    analytics.StaticField("instance", std::string(kAnalyticsClass))
        .StaticMethod("SendGameDataToSDK", [](const Args& args) -> NativeValue {
            RequireCount(args, 2, "SendGameDataToSDK");
            return {};
        });
    NativeBridge::RegisterClass(std::move(analytics));
}

}  // namespace

const std::string& SimulatedDevice::CallbackObject() { return State().callbackObject; }
const std::string& SimulatedDevice::CallbackMethod() { return State().callbackMethod; }

// True means the message was queued, not that it was delivered: the receiver runs when the bridge
// next hands out its messages.
bool SimulatedDevice::Post(std::string message) {
    if (State().callbackObject.empty()) return false;
    NativeBridge::SendMessage(State().callbackObject, State().callbackMethod, std::move(message));
    return true;
}

const std::map<std::int32_t, SimulatedNotification>& SimulatedDevice::PendingNotifications() {
    return State().notifications;
}

void InstallSimulatedDevice() {
    // Clears the callback target and notifications of an earlier installation, so that they do not
    // carry over into the new one.
    State() = DeviceState{};
    InstallActivity();
    InstallNotifier();
    InstallAnalytics();
}

}  // namespace citadel::java
