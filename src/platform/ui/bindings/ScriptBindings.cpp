#include "platform/ui/bindings/ScriptBindings.h"

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIWidget.h"
#include "platform/ui/bindings/detail/Bindings.h"

void citadel::uikit::RegisterUIBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    GameObject::RegisterComponentType<UIRoot>("UIRoot");
    GameObject::RegisterComponentType<UIPanel>("UIPanel");
    GameObject::RegisterComponentType<UIWidget>("UIWidget");
    LuaBindings::Add("UIRoot", &Bind_UIRoot);
    LuaBindings::Add("UIPanel", &Bind_UIPanel);
    LuaBindings::Add("UIWidget", &Bind_UIWidget);
}
