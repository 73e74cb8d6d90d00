/*
 * Registers four rendering types with Lua: the projector component, the sky box, the flare layer
 * and the global graphics settings. Projector and SkyBox hold their material through a shared
 * pointer, which the setters take by value and move on, avoiding an extra reference count change.
 */
#include "platform/engine/Graphics.h"
#include "platform/engine/Projector.h"
#include "platform/engine/SkyBox.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Projector(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<Projector, Component>("Projector")
        .Property("orthographic", &Projector::orthographic, &Projector::SetOrthographic)
        .Property("fieldOfView", &Projector::fieldOfView, &Projector::SetFieldOfView)
        .Property("orthoHalfHeight", &Projector::orthoHalfHeight, &Projector::SetOrthoHalfHeight)
        .Property("aspect", &Projector::aspect, &Projector::SetAspect)
        .Property("nearPlane", &Projector::nearPlane, &Projector::SetNearPlane)
        .Property("farPlane", &Projector::farPlane, &Projector::SetFarPlane)
        .Property("ignoreLayers", &Projector::ignoreLayers, &Projector::SetIgnoreLayers)
        .Property("material", [](const Projector& self) { return self.material(); },
                  [](Projector& self, std::shared_ptr<Material> m) { self.SetMaterial(std::move(m)); });
    Namespace(state, "")
        .Class<SkyBox, Component>("SkyBox")
        .Property("material", [](const SkyBox& self) { return self.material(); },
                  [](SkyBox& self, std::shared_ptr<Material> m) { self.SetMaterial(std::move(m)); });
    // Has no members of its own here; registering it still gives scripts a FlareLayer type with
    // Component as its base.
    Namespace(state, "").Class<FlareLayer, Component>("FlareLayer");
    // pixelLightCount is a static property, so a script sets it on Graphics itself and the change
    // is not tied to one object.
    Namespace(state, "")
        .Class<Graphics>("Graphics")
        .StaticProperty("pixelLightCount", &Graphics::pixelLightCount, &Graphics::SetPixelLightCount);
}

}  // namespace citadel::engine
