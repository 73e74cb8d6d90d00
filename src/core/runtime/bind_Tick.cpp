/*
 * Lets scripts create, pause, end and re-register a plain Tick. Its New lambda fixes the template
 * to Tick with no arguments, as a template cannot be bound itself.
 */
#include "core/runtime/Tick.h"
#include "core/runtime/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::core {

void Bind_Tick(lua::LuaState& state) {
    using namespace citadel::lua;
    using Common::Utils::Tick;
    Namespace(state, "Common.Utils")
        .Class<Tick>("Tick")
        .Function("New", [] { return Tick::New<Tick>(); })  // made registered, as every tick is
        .Field("isValid", &Tick::isValid)
        .Field("isPause", &Tick::isPause)
        .Method("Register", &Tick::Register);
}

}  // namespace citadel::core
