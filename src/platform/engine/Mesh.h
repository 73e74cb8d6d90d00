// Meshes: vertex arrays, triangle lists in sub-meshes (one per material),
// and for skinned meshes up to four bone influences per vertex with the
// bind pose of each bone.
//
// Skinning: a bone's skin matrix is its transform's localToWorld times its
// bind pose (the bind pose takes a vertex from the mesh's space into the
// bone's space as it was when the mesh was bound). A skinned vertex is the
// weighted sum of its position under the skin matrices of its bones; the
// weights of a vertex are used as given when they sum to 1, and scaled to
// sum to 1 otherwise. A vertex without any weight follows the fallback
// matrix (the renderer's own transform).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

// How many of a vertex's influences skinning uses (the strongest ones).
enum class BonesPerVertex : int { Auto = 0, One = 1, Two = 2, Four = 4 };

struct BoneInfluence {
    std::array<std::uint16_t, 4> bone{};
    std::array<float, 4> weight{};
};

// A plain record: the arrays are public, and Check() tells whether they fit
// together.
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name_) : name(std::move(name_)) {}

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;      // empty or one per vertex
    std::vector<Vector2> uv;           // empty or one per vertex
    std::vector<BoneInfluence> influences;  // empty (not skinned) or one per vertex
    std::vector<Matrix4x4> bindPoses;  // one per bone a skinned mesh refers to
    // Triangle vertex indices, three per triangle, per sub-mesh.
    std::vector<std::vector<std::uint32_t>> subMeshes;
    // Box around the vertices in the mesh's space (RecalculateBounds).
    Bounds bounds;

    std::size_t vertexCount() const { return vertices.size(); }
    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    std::size_t triangleCount() const;
    void RecalculateBounds() { bounds = Bounds::Around(vertices.data(), vertices.size()); }
    // "" when the arrays fit together; otherwise what does not: an index
    // past the vertices, a sub-mesh whose length is not a multiple of 3, an
    // attribute array of the wrong length, a bone index without a bind pose.
    std::string Check() const;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Skins `mesh` with one skin matrix per bind pose (see above); `out` gets
// one world point per vertex. Bones past `skin`'s end, and weights beyond
// `quality`, count as missing influences.
void SkinVertices(const Mesh& mesh, const std::vector<Matrix4x4>& skin, const Matrix4x4& fallback,
                  BonesPerVertex quality, std::vector<Vector3>& out);

// The component that gives a mesh renderer on the same object its mesh.
class MeshHolder final : public Component {
public:
    const MeshPtr& sharedMesh() const { return _mesh; }
    void SetSharedMesh(MeshPtr mesh) { _mesh = std::move(mesh); }

    std::shared_ptr<Component> CopyForClone() const override {
        return CopyAs<MeshHolder>([this](MeshHolder& copy) { copy._mesh = _mesh; });
    }

private:
    MeshPtr _mesh;
};

}  // namespace citadel::engine
