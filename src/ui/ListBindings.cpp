#include "ui/ListBindings.h"

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/UIScrollGrid.h"
#include "ui/UIScrollViewEx.h"
#include "ui/detail/ListBindings.h"

void RegisterListBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    GameObject::RegisterComponentType<UIScrollGrid>("UIScrollGrid");
    LuaBindings::Add("UIScrollGrid", &Bind_UIScrollGrid);
    GameObject::RegisterComponentType<UIScrollViewEx>("UIScrollViewEx");
    LuaBindings::Add("UIScrollViewEx", &Bind_UIScrollViewEx);
    GameObject::RegisterComponentType<UIScrollViewExEx>("UIScrollViewExEx");
    LuaBindings::Add("UIScrollViewExEx", &Bind_UIScrollViewExEx);
}
