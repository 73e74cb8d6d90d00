/*
 * Lets Lua inspect animation clips without changing them: each property has a getter and no
 * setter, and no constructor is bound, so scripts work with clips handed to them.
 */
#include "platform/engine/AnimationClip.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_AnimationClip(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<AnimationClip>("AnimationClip")
        .Property("name", [](const AnimationClip& self) { return self.name(); })
        .Property("length", &AnimationClip::length)
        .Property("loop", &AnimationClip::loop)
        .Property("trackCount", [](const AnimationClip& self) { return static_cast<int>(self.tracks().size()); });
}

}  // namespace citadel::engine
