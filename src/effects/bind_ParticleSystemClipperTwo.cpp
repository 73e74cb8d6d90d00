/*
 * Registers ParticleSystemClipperTwo with Lua as a kind of engine::Component and makes Clip its
 * one method bound here.
 */
#include "effects/ParticleClipping.h"
#include "effects/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::effects {

void Bind_ParticleSystemClipperTwo(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<ParticleSystemClipperTwo, engine::Component>("ParticleSystemClipperTwo")
        .Method("Clip", &ParticleSystemClipperTwo::Clip);
}

}  // namespace citadel::effects
