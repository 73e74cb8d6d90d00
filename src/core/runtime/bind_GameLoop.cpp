/*
 * Exposes the update hub to one script state: scripts reach the object through Instance, then add
 * or remove per-frame callbacks and schedule delayed calls on it.
 */
#include "core/runtime/GameLoop.h"
#include "core/runtime/detail/Bindings.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"

namespace citadel::core {

void Bind_GameLoop(lua::LuaState& state) {
    using namespace citadel::lua;
    using GameFramework::GameLoop;
    // RemoveUpdate goes through a lambda that owns the converted callback for the length of the
    // call.
    Namespace(state, "GameFramework")
        .Class<GameLoop>("GameLoop")
        .Function("Init", &GameLoop::Init)
        .StaticProperty("Instance", [] { return GameLoop::Instance(); })
        .Method("AddUpdate", &GameLoop::AddUpdate)
        .Method("RemoveUpdate", [](GameLoop& self, Callback<float> call) { self.RemoveUpdate(call); })
        .Method("DelayCall", &GameLoop::DelayCall);
}

}  // namespace citadel::core
