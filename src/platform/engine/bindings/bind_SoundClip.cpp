/*
 * Gives Lua a read-only view of a sound clip's name and format. The frame count is passed as a
 * double, which holds whole numbers exactly up to 2^53.
 */
#include "platform/engine/SoundClip.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_SoundClip(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<SoundClip>("SoundClip")
        .Property("name", [](const SoundClip& self) { return self.name(); })
        .Property("channels", &SoundClip::channels)
        .Property("frequency", &SoundClip::frequency)
        .Property("frames", [](const SoundClip& self) { return static_cast<double>(self.frames()); })
        .Property("length", &SoundClip::length);
}

}  // namespace citadel::engine
