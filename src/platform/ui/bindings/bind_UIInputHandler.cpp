#include "platform/lua/LuaBind.h"
#include "platform/ui/UIInputHandler.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIInputHandler(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "").Class<UIInputHandler, engine::Component>("UIInputHandler");
}

}  // namespace citadel::uikit
