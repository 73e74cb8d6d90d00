/*
 * Exposes progress to Lua, the value that BottleSet's draw call hook passes to the material at
 * render time.
 */
#include "effects/SmallAnimations.h"
#include "effects/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::effects {

void Bind_BottleSet(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "").Class<BottleSet, engine::Component>("BottleSet").Field("progress", &BottleSet::progress);
}

}  // namespace citadel::effects
