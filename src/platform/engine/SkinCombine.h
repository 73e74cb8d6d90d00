// Combining skinned body parts into one skinned mesh on a shared skeleton.
//
// Each part brings a mesh skinned to its own bone list, named. The bones
// are matched by name against the skeleton's transforms: the first
// transform in the given order with exactly that name. The combined mesh
// holds every part's vertices one part after another, with the parts'
// bone indices moved to the combined bone list:
//   - PerPart: the combined bone list is the parts' bone lists one after
//     another (a bone used by two parts appears twice), and bind pose i is
//     the part's own bind pose of that bone;
//   - Shared: each skeleton transform appears once, in order of first use,
//     with the bind pose of the first part that uses it.
// With bindPosesFromSkeleton, every bind pose is instead taken from the
// skeleton's current pose: the bone's worldToLocal times the skeleton
// root's localToWorld, so a part bound in another pose still fits.
//
// A bone name the skeleton lacks is reported in missingBones; influences on
// it are dropped (the vertex's other weights then count in full).
//
// Sub-meshes: kept one per part sub-mesh, in order, each with its part's
// material of that index; or, with mergeByMaterial, one sub-mesh per
// distinct material (by identity; parts without a material for a sub-mesh
// keep it on its own).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

struct SkinnedPart {
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::string> boneNames;  // one per bind pose of the mesh
    std::vector<std::shared_ptr<Material>> materials;  // per sub-mesh
};

enum class BoneSharing { PerPart, Shared };

struct CombineOptions {
    BoneSharing sharing = BoneSharing::PerPart;
    bool mergeByMaterial = false;
    bool bindPosesFromSkeleton = false;
    Transform* skeletonRoot = nullptr;  // for bindPosesFromSkeleton
};

struct CombinedSkin {
    MeshPtr mesh;
    std::vector<Transform*> bones;
    std::vector<std::shared_ptr<Material>> materials;  // per sub-mesh of the mesh
    std::vector<std::string> missingBones;
};

// Combines `parts` on `skeleton` (see above). Parts without a mesh are
// skipped. Never fails; the mesh is empty when no part has one.
CombinedSkin CombineSkinnedParts(const std::vector<SkinnedPart>& parts, const std::vector<Transform*>& skeleton,
                                 const CombineOptions& options = {});

// The transform and every transform below it, inactive ones included,
// depth first (the order bones are matched in).
std::vector<Transform*> CollectHierarchy(Transform* root);

}  // namespace citadel::engine
