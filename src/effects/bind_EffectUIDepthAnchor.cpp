/*
 * Lets Lua scripts attach an EffectUIDepthAnchor to an object and access its offset.
 */
#include "effects/SmallEffects.h"
#include "effects/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::effects {

void Bind_EffectUIDepthAnchor(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = EffectUIDepthAnchor;
    Namespace(state, "")
        .Class<T, engine::Component>("EffectUIDepthAnchor")
        .Field("offset", &T::offset)
        .Function("AddAnchor", [](engine::GameObject* go, int offset) -> T* {
            // AddAnchor takes a reference, so a null object is answered with null before it is
            // dereferenced.
            return go ? T::AddAnchor(*go, offset) : nullptr;
        });
}

}  // namespace citadel::effects
