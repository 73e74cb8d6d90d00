/*
 * Exposes the ghost image record to Lua. Scripts construct it from a mesh, a matrix and a
 * material, while Age, FadeLerp and Alpha begin at the struct's defaults of 0, 0 and 1.
 */
#include "effects/SmallAnimations.h"
#include "effects/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::effects {

void Bind_AboutVFXGhostItem(lua::LuaState& state) {
    using namespace citadel::lua;
    using T = AboutVFXGhostItem;
    Namespace(state, "")
        .Class<T>("AboutVFXGhostItem")
        .Constructor<engine::MeshPtr, engine::Matrix4x4, std::shared_ptr<engine::Material>>()
        .Field("Mesh", &T::Mesh)
        .Field("Matrix", &T::Matrix)
        .Field("Mat", &T::Mat)
        .Field("Age", &T::Age)
        .Field("FadeLerp", &T::FadeLerp)
        .Field("Alpha", &T::Alpha);
}

}  // namespace citadel::effects
