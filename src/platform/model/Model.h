// Character models read from glTF 2.0 files (".gltf" text or ".glb"
// binary): the node tree, skeletons, skinned mesh parts and animation
// clips, converted to the engine's axes.
//
// Axes: glTF is right-handed (+Y up, +Z the model's front, +X its left);
// the engine is left-handed (+Y up, +Z forward, +X right). Mirroring X
// turns one into the other with up and front kept: positions and
// translations (x, y, z) become (-x, y, z); rotations (x, y, z, w) become
// (x, -y, -z, w); matrices M become S M S with S = diag(-1, 1, 1, 1);
// triangles have their winding reversed so fronts stay fronts. A model
// facing +Z in the file faces +Z in the engine; its left side moves from
// +X to -X.
//
// Loading never trusts the file: the size, the JSON nesting, the number of
// nodes, the depth of the node tree, every accessor's element count and
// byte range, bone indices and key times are checked against ModelLimits
// and the file's own buffers before anything is read; external files are
// never opened (buffers must be inside the file: the GLB binary chunk or a
// data URI) and images are not decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AnimationClip.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"

namespace citadel::engine {
class GameObject;
class SkinnedMeshRenderer;
}

namespace citadel::model {

struct ModelLimits {
    std::size_t maxBytes = 32u << 20;
    int maxJsonDepth = 64;
    int maxNodes = 512;
    int maxNodeDepth = 64;
    // Elements of one accessor (vertices, indices, keys).
    std::size_t maxAccessorCount = 1u << 20;
    // Vertices of all meshes together.
    std::size_t maxTotalVertices = 1u << 21;
    int maxJointsPerSkin = 1024;
    int maxClips = 256;
};

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 scale = engine::Vector3::one();
    int part = -1;  // the part this node carries, -1 for none
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;  // node indices, in bone order
};

// One mesh placed on a node: skinned when `skin` >= 0.
struct ModelPart {
    std::string name;  // the node's name, else the mesh's
    int node = -1;
    int skin = -1;
    engine::MeshPtr mesh;
    std::vector<std::string> boneNames;  // the skin's joint names, in bone order
    std::vector<std::shared_ptr<engine::Material>> materials;  // per sub-mesh
};

class Model {
public:
    std::string name;
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // nodes without a parent, in file order
    std::vector<ModelSkin> skins;
    std::vector<ModelPart> parts;
    std::vector<engine::AnimationClipPtr> clips;

    const ModelPart* FindPart(std::string_view partName) const;
    engine::AnimationClipPtr FindClip(std::string_view clipName) const;
    int FindNode(std::string_view nodeName) const;

    // A controller with one state per clip, named after it, the first clip
    // first.
    engine::AnimationControllerPtr MakeController() const;

    // Builds the model in the scene: a root object named after the model,
    // the node tree under it (one object per node, local placement as in
    // the file), a SkinnedMeshRenderer on each skinned part's node (bones:
    // the joint nodes' objects), a MeshHolder and MeshRenderer on each
    // unskinned part's node, and an Animator with MakeController() on the
    // root. Returns the root.
    engine::GameObject* Instantiate() const;
};

using ModelPtr = std::shared_ptr<const Model>;

// Assembles a character: every enabled skinned part under `root` is
// combined into one skinned mesh on `root`'s own SkinnedMeshRenderer
// (added when missing), bones matched by name among `root` and its
// descendants, sub-meshes kept per part; the parts' own renderers are
// switched off. Names no transform carries go to `missingBones`. Returns
// the combined renderer; nullptr when there is no part.
engine::SkinnedMeshRenderer* AssembleParts(engine::GameObject& root, std::vector<std::string>* missingBones = nullptr);

// Reads a model from the bytes of a ".glb" or ".gltf" file (told apart by
// the GLB magic). nullptr with `error` set when the bytes break a limit,
// are not glTF 2.0, or hold something the engine cannot use (sparse
// accessors, non-triangle primitives, external files). `name` names the
// model (and its root object).
ModelPtr LoadModel(std::string_view bytes, std::string name, std::string* error = nullptr,
                   const ModelLimits& limits = {});

}  // namespace citadel::model
