// The audio folder's script bindings, one per bound class (bind_<Class>.cpp).
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace citadel::audio {

void Bind_SoundClip(lua::LuaState& state);

}  // namespace citadel::audio
