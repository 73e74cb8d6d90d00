// The scripts' channel to the native side and, by name, to framework
// classes. Towards the device it binds to the activity in its first frame,
// telling it to send its messages to this object's "EventCallback", and
// passes string calls through "callStringMethod". Towards the framework it
// calls operations and reads or writes properties by name at run time (see
// platform/lua/LuaReflect.h: only what is bound for scripts is reachable),
// keeping the last result in ResultTemp.
//
// It lives on its own hidden, never-saved object "ReflechInvoke" kept across
// scene loads; the object's name is the address the activity sends to.
// Without a native side (a desktop host) the binding and every activity call
// fail with an error in the engine log, and a call made by a script fails
// with a Lua error. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/java/NativeBridge.h"
#include "platform/java/NativeValue.h"
#include "platform/lua/LuaState.h"

namespace GameFramework {

class ReflechInvoke : public citadel::engine::Component, public citadel::java::NativeMessageReceiver {
public:
    static constexpr const char* kObjectName = "ReflechInvoke";
    static constexpr const char* kCallbackMethod = "EventCallback";

    // The bridge, or nullptr before Init (or after its object was destroyed).
    static ReflechInvoke* Instance();
    // Creates the bridge once; does nothing when it exists.
    static void Init();

    bool IsBound() const { return _bound; }

    // A message from the native side: ignored when empty, else handed to the
    // handler when one is set.
    void EventCallback(const std::string& message);
    // Replaces the handler; an empty callback removes it.
    void SetEventCallback(citadel::Callback<std::string> messageHandler);

    // The activity's "callStringMethod"(className, methodName, json), json ""
    // when absent or empty. Throws ScriptError when the activity cannot be
    // called (logged).
    std::string CallPlatformMethod(const std::string& className, const std::string& methodName,
                                   const std::optional<std::string>& json);
    // The activity's "GetTextureByStr"(str). Throws as CallPlatformMethod.
    std::vector<std::uint8_t> GetTextureByStr(const std::string& str);
    // The activity's "GetSdkInitSuccess"(). Throws as CallPlatformMethod.
    bool GetSdkInitSuccess();
    static std::string GetBundleVersion() { return "9.9.9"; }

    // The result of the last successful CallMethod or CallStaticMethod.
    citadel::lua::LuaRef ResultTemp;

    std::string TypeName() const override { return "ReflechInvoke"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnNativeMessage(std::string_view method, const std::string& message) override;

private:
    citadel::java::NativeValue CallActivity(const char* method, std::vector<citadel::java::NativeValue> args);
    void BindToActivity();

    bool _bound = false;
    citadel::Callback<std::string> _eventCallback;
};

}  // namespace GameFramework
