// The script bindings of the effects folder, one per class
// (bind_<Class>.cpp), registered together by RegisterEffectsBindings.
#pragma once

namespace citadel::lua {
class LuaState;
}

namespace Core {
void Bind_ScreenEffect(citadel::lua::LuaState& state);
}

namespace citadel::effects {
void Bind_SimpleShadowProjector(lua::LuaState& state);
void Bind_BottleSet(lua::LuaState& state);
void Bind_AboutVFXGhostItem(lua::LuaState& state);
void Bind_EffectUIDepthAnchor(lua::LuaState& state);
void Bind_ParticleSystemClipperTwo(lua::LuaState& state);
}  // namespace citadel::effects
