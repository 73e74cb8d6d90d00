/*
 * Gives Lua the static instance property and the Fade method of ScreenEffect, registered under
 * Core to match its C++ namespace.
 */
#include "effects/ScreenEffect.h"
#include "effects/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace Core {

void Bind_ScreenEffect(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "Core")
        .Class<ScreenEffect, citadel::engine::Component>("ScreenEffect")
        .StaticProperty("instance", &ScreenEffect::instance)
        .Method("Fade", &ScreenEffect::Fade);
}

}  // namespace Core
