/*
 * Carries calls from scripts to the Android activity and messages back. Init creates the object,
 * Awake records it in g_instance, and Start binds it to the activity; until that has succeeded,
 * CallActivity refuses every call. The public call methods go through CallActivity, which logs a
 * failure and throws it as a script error. In the other direction OnNativeMessage passes text to
 * EventCallback and so to the script's handler.
 */
#include "core/bridge/ReflechInvoke.h"

#include <utility>

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {
namespace {

using citadel::engine::EngineLog;
using citadel::engine::GameObject;
using citadel::java::NativeBridge;
using citadel::java::NativeError;
using citadel::java::NativeValue;

// A handle rather than a raw pointer, so Instance gives null once the component is gone.
citadel::engine::Handle<ReflechInvoke> g_instance;

}  // namespace

ReflechInvoke* ReflechInvoke::Instance() { return g_instance.Get(); }

void ReflechInvoke::Init() {
    if (Instance()) return;
    GameObject* go = GameObject::Create(kObjectName);
    go->SetObjectFlags(citadel::engine::ObjectFlags::UnlistedUnsaved);
    KeepAcrossLoads(go);
    go->AddComponent<ReflechInvoke>();
}

void ReflechInvoke::Awake() { g_instance = this; }

void ReflechInvoke::OnDestroy() {
    // The check keeps a component that is not the recorded one from clearing the record of the one
    // that is.
    if (g_instance.Get() == this) g_instance = nullptr;
}

// The binding happens once, in the first frame, and is never renewed.
void ReflechInvoke::Start() { BindToActivity(); }

void ReflechInvoke::BindToActivity() {
    if (_bound) return;
    try {
        NativeBridge::CallActivity("initCallBackGameObject",
                                   {std::string(kObjectName), std::string(kCallbackMethod)});
        // Reached only when the call did not throw. After a failure _bound stays false, so every
        // later activity call fails with "not bound to the activity".
        _bound = true;
    } catch (const NativeError& error) {
        EngineLog::LogError(std::string("ReflechInvoke: binding to the activity failed: ") + error.what());
    }
}

void ReflechInvoke::OnNativeMessage(std::string_view method, const std::string& message) {
    // Only the method name given to the activity in BindToActivity is accepted; another name is
    // logged and its message dropped.
    if (method == kCallbackMethod) {
        EventCallback(message);
        return;
    }
    EngineLog::LogWarning("ReflechInvoke: message for unknown method " + std::string(method) + " dropped");
}

void ReflechInvoke::EventCallback(const std::string& message) {
    if (message.empty() || !_eventCallback) return;
    _eventCallback(message);
}

void ReflechInvoke::SetEventCallback(citadel::Callback<std::string> messageHandler) {
    _eventCallback = std::move(messageHandler);
}

// Both failures, not being bound and an error from the native call, end in the same text, logged
// and thrown. Calls made before Start has run fail too.
NativeValue ReflechInvoke::CallActivity(const char* method, std::vector<NativeValue> args) {
    std::string failure;
    if (!_bound) {
        failure = "not bound to the activity";
    } else {
        try {
            return NativeBridge::CallActivity(method, std::move(args));
        } catch (const NativeError& error) {
            failure = error.what();
        }
    }
    const std::string message = std::string("ReflechInvoke: ") + method + " failed: " + failure;
    EngineLog::LogError(message);
    throw citadel::ScriptError(message);
}

std::string ReflechInvoke::CallPlatformMethod(const std::string& className, const std::string& methodName,
                                              const std::optional<std::string>& json) {
    return citadel::java::AsText(
        CallActivity("callStringMethod", {className, methodName, json.value_or(std::string())}));
}

std::vector<std::uint8_t> ReflechInvoke::GetTextureByStr(const std::string& str) {
    NativeValue result = CallActivity("GetTextureByStr", {str});
    // A result of another type gives an empty vector, which the caller cannot tell from an empty
    // texture.
    if (auto* bytes = std::get_if<citadel::java::NativeBytes>(&result)) return std::move(*bytes);
    return {};
}

bool ReflechInvoke::GetSdkInitSuccess() {
    const NativeValue result = CallActivity("GetSdkInitSuccess", {});
    // Anything but a native boolean counts as false, so a missing or oddly typed answer reads as
    // not initialised.
    const bool* ok = std::get_if<bool>(&result);
    return ok && *ok;
}

}  // namespace GameFramework
