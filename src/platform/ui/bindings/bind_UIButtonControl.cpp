/*
 * Exposes UIButtonControl to Lua, covering its look in four states, its enabled flag and its click
 * callbacks. Scripts set sprites and colours as plain fields and can read back which state, sprite
 * and colour are current.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIButtonControl.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIButtonControl(lua::LuaState& state) {
    using namespace citadel::lua;
    using B = UIButtonControl;
    // tweenTarget and isEnabled are properties because their writes must run the setters. The
    // state and current values have getters alone. Click callbacks go through three methods, since
    // onClick holds a list that scripts add to, remove from or clear, not a single function to
    // overwrite.
    Namespace(state, "")
        .Class<B, engine::Component>("UIButtonControl")
        .Enum<B::State>("State", {{"Normal", B::State::Normal},
                                  {"Hover", B::State::Hover},
                                  {"Pressed", B::State::Pressed},
                                  {"Disabled", B::State::Disabled}})
        .Field("normalSprite", &B::normalSprite)
        .Field("hoverSprite", &B::hoverSprite)
        .Field("pressedSprite", &B::pressedSprite)
        .Field("disabledSprite", &B::disabledSprite)
        .Field("defaultColor", &B::defaultColor)
        .Field("hoverColor", &B::hoverColor)
        .Field("pressedColor", &B::pressedColor)
        .Field("disabledColor", &B::disabledColor)
        .Property("tweenTarget", &B::tweenTarget, &B::SetTweenTarget)
        .Property("isEnabled", &B::isEnabled, &B::SetIsEnabled)
        .Property("state", &B::state)
        .Property("currentSprite", [](const B& self) { return self.currentSprite(); })
        .Property("currentColor", &B::currentColor)
        .Method("AddOnClick", [](B& self, Callback<> fn) { self.onClick.Add(std::move(fn)); })
        .Method("RemoveOnClick", [](B& self, Callback<> fn) { self.onClick.Remove(fn); })
        .Method("ClearOnClick", [](B& self) { self.onClick.Clear(); });
}

}  // namespace citadel::uikit
