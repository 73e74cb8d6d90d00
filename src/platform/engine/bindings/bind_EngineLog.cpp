/*
 * Routes script logging to EngineLog under the Lua name Debug, one function per severity, each
 * taking exactly one string, with a static enabled property that scripts can both read and set.
 */
#include "platform/engine/EngineLog.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_EngineLog(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<EngineLog>("Debug")
        .Function("Log", [](std::string_view message) { EngineLog::Log(message); })
        .Function("LogWarning", [](std::string_view message) { EngineLog::LogWarning(message); })
        .Function("LogError", [](std::string_view message) { EngineLog::LogError(message); })
        .StaticProperty("enabled", &EngineLog::IsEnabled, &EngineLog::SetEnabled);
}

}  // namespace citadel::engine
