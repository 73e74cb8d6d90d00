/*
 * Exposes the common renderer component to Lua along with two kinds built on it. Scripts manage
 * materials, shadows and sorting through Renderer, while bounds, renderQueue and materialCount can
 * only be read.
 */
#include "platform/engine/Renderer.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Renderer(lua::LuaState& state) {
    using namespace citadel::lua;
    // The material and materials getters take a non-const Renderer, unlike their shared
    // counterparts, so do not assume that reading them leaves the renderer unchanged. Neither has
    // a setter; a script assigns through sharedMaterial or sharedMaterials.
    Namespace(state, "")
        .Class<Renderer, Component>("Renderer")
        .Enum<ShadowCasting>("ShadowCasting", {{"Off", ShadowCasting::Off},
                                               {"On", ShadowCasting::On},
                                               {"TwoSided", ShadowCasting::TwoSided},
                                               {"ShadowsOnly", ShadowCasting::ShadowsOnly}})
        .Property("sharedMaterial", [](const Renderer& self) { return self.sharedMaterial(); },
                  [](Renderer& self, std::shared_ptr<Material> m) { self.SetSharedMaterial(std::move(m)); })
        .Property("material", [](Renderer& self) { return self.material(); })
        .Property("sharedMaterials", &Renderer::sharedMaterials,
                  [](Renderer& self, std::vector<std::shared_ptr<Material>> m) { self.SetSharedMaterials(std::move(m)); })
        .Property("materials", [](Renderer& self) { return self.materials(); })
        .Property("materialCount", &Renderer::materialCount)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Property("renderQueue", &Renderer::renderQueue)
        .Property("shadowCasting", &Renderer::shadowCasting, &Renderer::SetShadowCasting)
        .Property("receivesShadows", &Renderer::receivesShadows, &Renderer::SetReceivesShadows)
        .Property("bounds", &Renderer::bounds);
    // Adds no members of its own: what scripts can do with it comes from Renderer, which is
    // registered just above and named here as the base.
    Namespace(state, "").Class<MeshRenderer, Renderer>("MeshRenderer");
    Namespace(state, "").Class<ParticleSystemRenderer, Renderer>("ParticleSystemRenderer");
}

}  // namespace citadel::engine
