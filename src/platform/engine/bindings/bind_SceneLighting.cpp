#include "platform/engine/SceneLighting.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_SceneLighting(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<SceneLighting>("SceneLighting")
        .StaticProperty("ambientLight", &SceneLighting::ambientLight, &SceneLighting::SetAmbientLight);
}

}  // namespace citadel::engine
