/*
 * Describes LoopType and the tween's state queries, Complete and Kill to a Lua state.
 */
#include "platform/lua/LuaBind.h"
#include "platform/tween/Tween.h"
#include "platform/tween/bindings/detail/Bindings.h"

namespace citadel::tween {

void Bind_Tween(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace global(state, "");
    global.Enum<LoopType>("LoopType", {{"Restart", LoopType::Restart},
                                       {"Yoyo", LoopType::Yoyo},
                                       {"Incremental", LoopType::Incremental}});
    // Kill is bound once per argument count, because a default argument is not part of a
    // function's type. Without an argument it stops the tween and does not complete it.
    global.Class<Tween>("Tween")
        .Method("IsActive", &Tween::IsActive)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("Complete", &Tween::Complete)
        .Method("Kill", [](Tween& self, bool complete) { return self.Kill(complete); })
        .Method("Kill", [](Tween& self) { return self.Kill(); });
}

}  // namespace citadel::tween
