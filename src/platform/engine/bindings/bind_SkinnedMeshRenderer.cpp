/*
 * Exposes the skinned mesh renderer to Lua, so scripts can swap its mesh, rebind its skeleton and
 * set its skinning quality and bounds behaviour.
 */
#include "platform/engine/Renderer.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_SkinnedMeshRenderer(lua::LuaState& state) {
    using namespace citadel::lua;
    // Bones are exchanged as a whole list of Transform pointers, so changing one bone means
    // reading the list, editing it and assigning it back. localBounds can be set but bounds can
    // only be read. bounds and sortingOrder are also in the Renderer binding; they are registered
    // again here through SkinnedMeshRenderer's own names.
    Namespace(state, "")
        .Class<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer")
        .Enum<BonesPerVertex>("BonesPerVertex", {{"Auto", BonesPerVertex::Auto},
                                                 {"One", BonesPerVertex::One},
                                                 {"Two", BonesPerVertex::Two},
                                                 {"Four", BonesPerVertex::Four}})
        .Property("sharedMesh", [](const SkinnedMeshRenderer& self) { return self.sharedMesh(); },
                  [](SkinnedMeshRenderer& self, MeshPtr mesh) { self.SetSharedMesh(std::move(mesh)); })
        .Property("bones", &SkinnedMeshRenderer::bones,
                  [](SkinnedMeshRenderer& self, std::vector<Transform*> bones) { self.SetBones(bones); })
        .Property("rootBone", &SkinnedMeshRenderer::rootBone, &SkinnedMeshRenderer::SetRootBone)
        .Property("quality", &SkinnedMeshRenderer::quality, &SkinnedMeshRenderer::SetQuality)
        .Property("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen,
                  &SkinnedMeshRenderer::SetUpdateWhenOffscreen)
        .Property("bounds", &SkinnedMeshRenderer::bounds)
        .Property("localBounds", &SkinnedMeshRenderer::localBounds, &SkinnedMeshRenderer::SetLocalBounds)
        .Property("sortingOrder", &SkinnedMeshRenderer::sortingOrder, &SkinnedMeshRenderer::SetSortingOrder);
}

}  // namespace citadel::engine
