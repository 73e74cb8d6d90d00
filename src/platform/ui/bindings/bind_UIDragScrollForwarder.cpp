/*
 * Binds UIDragScrollForwarder as a Lua component with one property, scrollView, whose writes go
 * through SetScrollView instead of straight into a member.
 */
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBind.h"
#include "platform/ui/UIDragScrollForwarder.h"
#include "platform/ui/bindings/detail/Bindings.h"

namespace citadel::uikit {

void Bind_UIDragScrollForwarder(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<UIDragScrollForwarder, engine::Component>("UIDragScrollForwarder")
        .Property("scrollView", &UIDragScrollForwarder::scrollView, &UIDragScrollForwarder::SetScrollView);
}

}  // namespace citadel::uikit
