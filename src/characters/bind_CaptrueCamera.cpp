// CaptrueCamera for scripts: one picture of the object's camera.
#include "characters/ViewComponents.h"
#include "characters/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::characters::detail {

void Bind_CaptrueCamera(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<::CaptrueCamera, citadel::engine::Component>("CaptrueCamera")
        .Method("GetTexture", &::CaptrueCamera::GetTexture);
}

}  // namespace citadel::characters::detail
