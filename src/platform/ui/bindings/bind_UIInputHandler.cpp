/*
 * Binds UIInputHandler for Lua, with its timing and drag settings as plain fields and a hit test
 * for scripts.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIInputHandler(lua::LuaState& state) {
    using namespace citadel::lua;
    // HitTest takes two numbers from Lua and packs them into the vector that the native method
    // expects.
    Namespace(state, "")
        .Class<UIInputHandler, engine::Component>("UIInputHandler")
        .Field("dragThreshold", &UIInputHandler::dragThreshold)
        .Field("doubleClickTime", &UIInputHandler::doubleClickTime)
        .Field("tooltipDelay", &UIInputHandler::tooltipDelay)
        .Method("HitTest", [](UIInputHandler& self, float x, float y) { return self.HitTest({x, y}); });
}

}  // namespace citadel::uikit
