// The engine's classes cannot carry their bindings beside them (the engine
// knows nothing of the bridge), so the bridge binds the few scripts use.
#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"

namespace citadel::lua {

// The lambdas capture nothing and ask the engine when they run, not when they are made.
// targetFrameRate is the one property here given a setter; the others pass a getter alone.
void Bind_Application(LuaState& state) {
    using engine::Application;
    Namespace(state, "Engine")
        .Class<Application>("Application")
        .Function("Quit", [] { Application::Quit(); })
        .StaticProperty("version", [] { return Application::version(); })
        .StaticProperty("dataPath", [] { return Application::dataPath(); })
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
        .StaticProperty("targetFrameRate", [] { return Application::targetFrameRate(); },
                        [](int fps) { Application::SetTargetFrameRate(fps); });
}

// timeScale alone takes a setter, which receives the new value as a float. Making another property
// writable means passing a second lambda after its getter.
void Bind_Time(LuaState& state) {
    using engine::Time;
    Namespace(state, "Engine")
        .Class<Time>("Time")
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("timeScale", [] { return Time::timeScale(); }, [](float scale) { Time::SetTimeScale(scale); });
}

// Hands over both binder functions by address, each under a name. No state is needed yet, since a
// binder takes its LuaState as a parameter. A binder added to this file needs its own Add call
// here too.
void RegisterEngineBindings() {
    LuaBindings::Add("Engine.Application", &Bind_Application);
    LuaBindings::Add("Engine.Time", &Bind_Time);
}

}  // namespace citadel::lua
