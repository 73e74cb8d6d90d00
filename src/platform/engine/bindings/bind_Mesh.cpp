/*
 * Gives Lua a read-only view of mesh data, a Bounds value type to calculate with, and the
 * MeshHolder component that ties a mesh to a game object.
 */
#include "platform/engine/Mesh.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Mesh(lua::LuaState& state) {
    using namespace citadel::lua;
    // New fills center first and size second. Encapsulate is wrapped so that scripts get the form
    // taking a point.
    Namespace(state, "")
        .Class<Bounds>("Bounds")
        .Function("New", [](Vector3 center, Vector3 size) { return Bounds{center, size}; })
        .Field("center", &Bounds::center)
        .Field("size", &Bounds::size)
        .Property("extents", &Bounds::extents)
        .Property("min", &Bounds::min)
        .Property("max", &Bounds::max)
        .Method("Contains", &Bounds::Contains)
        .Method("Intersects", &Bounds::Intersects)
        .Method("Encapsulate", [](Bounds& self, Vector3 point) { self.Encapsulate(point); });
    // Counts are narrowed to int for Lua. The bounds getter returns a copy, so calling Encapsulate
    // on it leaves the mesh's own bounds unchanged.
    Namespace(state, "")
        .Class<Mesh>("Mesh")
        .Property("name", [](const Mesh& self) { return self.name; })
        .Property("vertexCount", [](const Mesh& self) { return static_cast<int>(self.vertexCount()); })
        .Property("subMeshCount", &Mesh::subMeshCount)
        .Property("triangleCount", [](const Mesh& self) { return static_cast<int>(self.triangleCount()); })
        .Property("boneCount", [](const Mesh& self) { return static_cast<int>(self.bindPoses.size()); })
        .Property("bounds", [](const Mesh& self) { return self.bounds; });
    // Only the reference to the mesh can be replaced from here.
    Namespace(state, "")
        .Class<MeshHolder, Component>("MeshHolder")
        .Property("sharedMesh", [](const MeshHolder& self) { return self.sharedMesh(); },
                  [](MeshHolder& self, MeshPtr mesh) { self.SetSharedMesh(std::move(mesh)); });
}

}  // namespace citadel::engine
