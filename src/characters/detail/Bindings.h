#pragma once

#include "platform/engine/Object.h"

namespace citadel::lua {
class LuaState;
}

namespace citadel::characters::detail {

void Bind_CameraActiveMgr(lua::LuaState& state);
void Bind_HeroAnimationCamera(lua::LuaState& state);
void Bind_CaptrueCamera(lua::LuaState& state);
void Bind_ChangeWithMouse(lua::LuaState& state);

// The getter and setter of a field held by handle: scripts see the object,
// or nil once it is destroyed.
template <class C, class T>
auto HandleGetter(engine::Handle<T> C::*member) {
    return [member](const C& self) { return (self.*member).Get(); };
}
template <class C, class T>
auto HandleSetter(engine::Handle<T> C::*member) {
    return [member](C& self, T* value) { self.*member = value; };
}

}  // namespace citadel::characters::detail
