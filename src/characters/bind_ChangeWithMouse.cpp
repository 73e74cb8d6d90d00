// ChangeWithMouse for scripts: its public fields.
#include "characters/ViewComponents.h"
#include "characters/detail/Bindings.h"
#include "platform/engine/Transform.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

namespace {
using C = ::ChangeWithMouse;

// The touch records as scripts see them: the position only.
citadel::engine::Vector2 PositionOf(const citadel::uikit::UIDeviceTouch& touch) { return touch.position; }
}  // namespace

// Only Component is named as the base, so the UIEventHandler side, OnDrag included, is not offered
// to scripts.
void Bind_ChangeWithMouse(lua::LuaState& state) {
    using namespace citadel::lua;
    // The two handle fields go through getter and setter pairs so that scripts deal in plain
    // objects. The old touches have no setter and are read-only. canRotion can be written, but the
    // component's update sets it again in each frame with fewer than two fingers down.
    Namespace(state, "")
        .Class<C, citadel::engine::Component>("ChangeWithMouse")
        .Field("canSlace", &C::canSlace)
        .Field("speed", &C::speed)
        .Property("ChangeMoudel", HandleGetter(&C::ChangeMoudel), HandleSetter(&C::ChangeMoudel))
        .Property("target", HandleGetter(&C::target), HandleSetter(&C::target))
        .Field("Rotionspeed", &C::Rotionspeed)
        .Field("x", &C::x)
        .Field("z", &C::z)
        .Property("oldTouch1", [](const C& self) { return PositionOf(self.oldTouch1); })
        .Property("oldTouch2", [](const C& self) { return PositionOf(self.oldTouch2); })
        .Field("canRotion", &C::canRotion);
}

}  // namespace citadel::characters::detail
