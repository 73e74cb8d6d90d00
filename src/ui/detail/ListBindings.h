// The script bindings of the list components and small widgets, one per
// class (bind_<Class>.cpp), registered together by RegisterListBindings.
#pragma once

#include "platform/lua/LuaBind.h"
#include "ui/ListDelegate.h"

namespace citadel::lua {
class LuaState;
}

void Bind_UIScrollGrid(citadel::lua::LuaState& state);
void Bind_UIScrollViewEx(citadel::lua::LuaState& state);
void Bind_UIScrollViewExEx(citadel::lua::LuaState& state);
void Bind_SymbolLabel(citadel::lua::LuaState& state);
void Bind_UITexturePixelOp(citadel::lua::LuaState& state);
void Bind_SmallWidgets(citadel::lua::LuaState& state);

namespace listbind {

// Binds `Owner.<name>(fn)`, the constructor scripts build delegate D with,
// in the class table of Owner (bound before).
template <class D, class Fn>
void BindDelegate(citadel::lua::LuaState& state, const char* owner, const char* name) {
    citadel::lua::Namespace(state, owner).template Class<D>(name).template Constructor<Fn>();
}

}  // namespace listbind
