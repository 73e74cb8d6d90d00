/*
 * Makes box colliders, raycasts and their results available to Lua. A script calls Physics.Raycast
 * and gets an optional RaycastHit, whose collider is looked up through its handle when the
 * property is read.
 */
#include "platform/engine/Physics.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Physics(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<BoxCollider, Component>("BoxCollider")
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    Namespace(state, "")
        .Class<RaycastHit>("RaycastHit")
        .Field("point", &RaycastHit::point)
        .Field("distance", &RaycastHit::distance)
        .Field("normal", &RaycastHit::normal)
        .Property("collider", [](const RaycastHit& self) { return self.collider.Get(); });
    using Cast = std::optional<RaycastHit> (*)(Vector3, Vector3, float, std::int32_t);
    // Raycast's address needs the cast to fix its exact signature, layer mask included. The
    // three-argument form calls it from C++ so that the mask takes its declared default.
    Namespace(state, "")
        .Class<Physics>("Physics")
        .Constant("AllLayers", Physics::AllLayers)
        .Function("Raycast", static_cast<Cast>(&Physics::Raycast))
        .Function("Raycast", [](Vector3 origin, Vector3 direction, float maxDistance) {
            return Physics::Raycast(origin, direction, maxDistance);
        });
}

}  // namespace citadel::engine
