// The first argument of the UI utilities: scripts hand a scene object or any
// component (its object is meant); nil and destroyed objects read as none.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaState.h"

namespace Core::Utilities::detail {

struct SceneArg {
    citadel::engine::GameObject* go = nullptr;
    operator citadel::engine::GameObject*() const { return go; }
    citadel::engine::Transform* transform() const { return go ? go->transform() : nullptr; }
};

}  // namespace Core::Utilities::detail

namespace citadel::lua {

template <>
struct Stack<Core::Utilities::detail::SceneArg> {
    static Core::Utilities::detail::SceneArg Get(lua_State* L, int index) {
        if (Stack<engine::GameObject*>::Is(L, index)) return {Stack<engine::GameObject*>::Get(L, index)};
        engine::Component* c = Stack<engine::Component*>::Get(L, index);
        return {c ? c->gameObject() : nullptr};
    }
    static bool Is(lua_State* L, int index) {
        return Stack<engine::GameObject*>::Is(L, index) || Stack<engine::Component*>::Is(L, index);
    }
};

}  // namespace citadel::lua
