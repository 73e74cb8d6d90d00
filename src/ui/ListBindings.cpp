#include "ui/ListBindings.h"

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/UIScrollGrid.h"
#include "ui/detail/ListBindings.h"

void RegisterListBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    GameObject::RegisterComponentType<UIScrollGrid>("UIScrollGrid");
    LuaBindings::Add("UIScrollGrid", &Bind_UIScrollGrid);
}
