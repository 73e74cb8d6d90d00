/*
 * Makes three script components creatable by type name and adds two binding functions to the Lua
 * list; of the components, only LuaBehaviour also gets its binding function here.
 */
#include "ui/ScriptBindings.h"

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/LuaPanel.h"
#include "ui/LuaUIEventListener.h"
#include "ui/detail/Bindings.h"

void Core::Common::RegisterUIFrameworkBindings() {
    using citadel::engine::GameObject;
    using citadel::lua::LuaBindings;
    GameObject::RegisterComponentType<LuaBehaviour>("LuaBehaviour");
    GameObject::RegisterComponentType<LuaPanel>("LuaPanel");
    GameObject::RegisterComponentType<LuaUIEventListener>("LuaUIEventListener");
    LuaBindings::Add("Core.Common.LuaBehaviour", &Bind_LuaBehaviour);
    LuaBindings::Add("Core.Utilities.UIUtil", &Core::Utilities::Bind_UIUtil);
}
