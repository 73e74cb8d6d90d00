/*
 * Answers the platform questions of the reporting code in two ways. BaseLog returns constants,
 * apart from the channel id, and its commands do nothing. AndroidLog looks for the activity once,
 * then forwards each overridden operation by Java method name through CallActivity and converts
 * the returned value to text or a number.
 */
#include "diagnostics/reporting/BaseLog.h"

#include <utility>
#include <vector>

#include "diagnostics/reporting/LogHelp.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/ScriptError.h"
#include "platform/java/NativeBridge.h"

namespace {

using citadel::java::NativeBridge;
using citadel::java::NativeValue;

// Rethrows a NativeError as ScriptError with the Java method in front, as in
// "AndroidLog.StartCopy: " and the reason. Other exception types pass through.
NativeValue CallActivity(const char* method, std::vector<NativeValue> args) {
    try {
        return NativeBridge::CallActivity(method, std::move(args));
    } catch (const citadel::java::NativeError& error) {
        throw citadel::ScriptError(std::string("AndroidLog.") + method + ": " + error.what());
    }
}

}  // namespace

const char* BaseLog::SampleDeviceInfo() {
    return R"({"group_id":2,"device_model":"citadel#headless#x86_64#4#8192#","mac_addr":"02:00:00:00:00:00",)"
           R"("udid":"0123456789abcdef0123456789abcdef","os_name":"android","os_ver":"4.3"})";
}

std::string BaseLog::GetNetWorkState() { return "wifi"; }
std::string BaseLog::GetDeviceInfo() { return SampleDeviceInfo(); }
std::int32_t BaseLog::GetChannelId() {
    // The instance can be null; the default channel id then stands in.
    const LogHelp* help = LogHelp::instance();
    return help ? help->channel_id : LogHelp::kDefaultChannelId;
}
void BaseLog::SetSceneBrightness(std::int32_t) {}
void BaseLog::StartCopy(const std::string&, const std::string&) {}
void BaseLog::StartUnzip(const std::string&, const std::string&) {}
std::string BaseLog::GetCopyStatus() { return ""; }
std::int32_t BaseLog::GetCopyNum() { return 0; }

// The first answer, found or not, is kept for the life of the object, so the log line appears
// once. Callers ignore the result: without an activity it is CallActivity that throws.
bool AndroidLog::HasActivity() {
    if (!_looked) {
        _looked = true;
        _javaObject = NativeBridge::HasActivity();
        citadel::engine::EngineLog::Log(_javaObject ? "AndroidLog: the activity" : "get static object fail ***");
    }
    return _javaObject;
}

std::string AndroidLog::GetNetWorkState() {
    HasActivity();
    return citadel::java::AsText(CallActivity("GetNetworkState", {}));
}

std::string AndroidLog::GetDeviceInfo() {
    HasActivity();
    citadel::engine::EngineLog::Log("GetDeviceInfo");
    // The Java name is spelled GetDevicesInfo, unlike the C++ method, so the two must not be
    // aligned on this side alone.
    return citadel::java::AsText(CallActivity("GetDevicesInfo", {}));
}

void AndroidLog::SetSceneBrightness(std::int32_t br) {
    HasActivity();
    CallActivity("setSceneBrightness", {br});
}

void AndroidLog::StartCopy(const std::string& oldPath, const std::string& newPath) {
    HasActivity();
    CallActivity("StartCopy", {oldPath, newPath});
}

void AndroidLog::StartUnzip(const std::string& oldPath, const std::string& newPath) {
    HasActivity();
    CallActivity("StartUnzip", {oldPath, newPath});
}

std::string AndroidLog::GetCopyStatus() {
    HasActivity();
    return citadel::java::AsText(CallActivity("GetCopyStatus", {}));
}

std::int32_t AndroidLog::GetCopyNum() {
    HasActivity();
    const NativeValue count = CallActivity("GetCopyNum", {});
    // get_if gives null when the value holds another type, so anything but a 32-bit integer counts
    // as 0.
    const auto* n = std::get_if<std::int32_t>(&count);
    return n ? *n : 0;
}

