/*
 * Exposes the engine clock to Lua as static properties, read from Time itself without an object.
 * Scripts can change only timeScale and maximumDeltaTime; the time values and the frame count are
 * read-only.
 */
#include "platform/engine/Time.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Time(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Time>("Time")
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
        .StaticProperty("time", &Time::time)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("secondsSinceStart", &Time::secondsSinceStart)
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime);
}

}  // namespace citadel::engine
