/*
 * Declares the script-side base class that component bindings build on, giving them gameObject,
 * transform and the enabled switch; activeAndEnabled is read-only, and Object must be declared
 * beforehand.
 */
#include "platform/engine/GameObject.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Component(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Component, Object>("Component")
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("activeAndEnabled", &Component::activeAndEnabled);
}

}  // namespace citadel::engine
