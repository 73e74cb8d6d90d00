/*
 * Registers the toolkit's component types, then gives the script layer a name and a Bind function
 * for each class. No class is bound here: only function pointers are handed over, and each takes
 * the script state it is to fill.
 */
#include "platform/ui/bindings/ScriptBindings.h"

#include "platform/lua/LuaBindings.h"
#include "platform/ui/ComponentTypes.h"
#include "platform/ui/bindings/detail/Bindings.h"

void citadel::uikit::RegisterUIBindings() {
    using citadel::lua::LuaBindings;
    RegisterUIComponentTypes();
    // A further class needs a Bind function declared in detail/Bindings.h and its own line in this
    // list; writing the function alone doesn't make the class known to scripts.
    LuaBindings::Add("UIRoot", &Bind_UIRoot);
    LuaBindings::Add("UIPanel", &Bind_UIPanel);
    LuaBindings::Add("UIWidget", &Bind_UIWidget);
    LuaBindings::Add("UIDrawCall", &Bind_UIDrawCall);
    LuaBindings::Add("UISprite", &Bind_UISprite);
    LuaBindings::Add("UITexture", &Bind_UITexture);
    LuaBindings::Add("UIAtlas", &Bind_UIAtlas);
    LuaBindings::Add("UILabel", &Bind_UILabel);
    LuaBindings::Add("UIInputHandler", &Bind_UIInputHandler);
    LuaBindings::Add("UIInputDevice", &Bind_UIInputDevice);
    LuaBindings::Add("UIButtonControl", &Bind_UIButtonControl);
    LuaBindings::Add("UIToggleControl", &Bind_UIToggleControl);
    LuaBindings::Add("UISliderControl", &Bind_UISliderControl);
    LuaBindings::Add("UITextField", &Bind_UITextField);
    LuaBindings::Add("UIDragScrollForwarder", &Bind_UIDragScrollForwarder);
    LuaBindings::Add("GridLayout", &Bind_GridLayout);
    LuaBindings::Add("TableLayout", &Bind_TableLayout);
    LuaBindings::Add("TextLines", &Bind_TextLines);
    LuaBindings::Add("ScaleTween", &Bind_ScaleTween);
    LuaBindings::Add("TweenTrigger", &Bind_TweenTrigger);
    LuaBindings::Add("TextDictionary", &Bind_TextDictionary);
}
