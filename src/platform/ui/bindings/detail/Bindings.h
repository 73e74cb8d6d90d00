// The UI toolkit's script bindings, one per bound class.
#pragma once

namespace citadel::lua {
// Declared, not included: the functions below take it by reference, so files that include this
// header need no Lua headers.
class LuaState;
}

namespace citadel::uikit {

void Bind_UIRoot(lua::LuaState& state);
void Bind_UIPanel(lua::LuaState& state);
// Registers the class that Bind_UITexture names as its base.
void Bind_UIWidget(lua::LuaState& state);
void Bind_UILabel(lua::LuaState& state);
void Bind_UIInputHandler(lua::LuaState& state);
void Bind_UIInputDevice(lua::LuaState& state);
void Bind_UIButtonControl(lua::LuaState& state);
// Scripts subscribe to the toggle's changes through the two methods this registers.
void Bind_UIToggleControl(lua::LuaState& state);
void Bind_UISliderControl(lua::LuaState& state);
void Bind_UITextField(lua::LuaState& state);
void Bind_UIDragScrollForwarder(lua::LuaState& state);
void Bind_GridLayout(lua::LuaState& state);
void Bind_TableLayout(lua::LuaState& state);
void Bind_TextLines(lua::LuaState& state);
void Bind_ScaleTween(lua::LuaState& state);
void Bind_TweenTrigger(lua::LuaState& state);
void Bind_TextDictionary(lua::LuaState& state);
void Bind_UIDrawCall(lua::LuaState& state);
void Bind_UISprite(lua::LuaState& state);
// Adds the texture and its uv rectangle to what UIWidget offers.
void Bind_UITexture(lua::LuaState& state);
void Bind_UIAtlas(lua::LuaState& state);

}  // namespace citadel::uikit
