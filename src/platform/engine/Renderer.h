// Renderers: components that would draw their object with materials. Here
// they hold their materials, draw order, shadow settings and bounds, which
// is what the framework reads and sets.
//
// A renderer has material slots. sharedMaterials are the materials as
// assigned, possibly shared by many renderers; materials() gives this
// renderer its own copy of each slot the first time it is asked for (so
// changing it leaves the others alone) and that copy from then on.
// sharedMaterial and material() are the first slot's.
//
// Where a renderer draws in the frame: its first material's queue (see
// Material.h), then its sorting order within the queue.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

enum class ShadowCasting : int { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
public:
    // The first slot's assigned material; nullptr when none.
    const std::shared_ptr<Material>& sharedMaterial() const;
    // Assigns `material` to the first slot (making it when there are no
    // slots); an own copy made earlier for that slot is dropped.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of the first slot's material (made on first
    // use; nullptr when there is no material at all).
    Material* material();

    // Every slot's material as assigned (own copies where made).
    std::vector<std::shared_ptr<Material>> sharedMaterials() const;
    // Replaces all slots; own copies are dropped.
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // Own copies of every slot (made where missing); empty slots stay null.
    std::vector<Material*> materials();
    int materialCount() const { return static_cast<int>(_slots.size()); }

    // Draw order among renderers of the same queue; 0 until set.
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    // The first material's queue; Geometry without a material.
    int renderQueue() const;

    // Shadows: cast On and received until set.
    ShadowCasting shadowCasting() const { return _shadowCasting; }
    void SetShadowCasting(ShadowCasting mode) { _shadowCasting = mode; }
    bool receivesShadows() const { return _receivesShadows; }
    void SetReceivesShadows(bool on) { _receivesShadows = on; }

    // The world box of what it draws; a renderer with nothing to draw gives
    // a box of zero size at its object's position.
    virtual Bounds bounds() const;

    // Every enabled renderer on an active object, in the order enabled.
    static std::vector<Renderer*> AllEnabled();

protected:
    void OnEnable() override;
    void OnDisable() override;
    // A renderer's copy shares the assigned materials, or gets its own copy
    // of this renderer's own materials.
    template <class T>
    std::shared_ptr<Component> CopyRenderer() const {
        return CopyAs<T>([this](Renderer& copy) { CopyRendererInto(copy); });
    }
    void CopyRendererInto(Renderer& copy) const;

private:
    struct Slot {
        std::shared_ptr<Material> material;
        bool own = false;
    };
    Material* OwnCopy(Slot& slot);

    std::vector<Slot> _slots;
    int _sortingOrder = 0;
    ShadowCasting _shadowCasting = ShadowCasting::On;
    bool _receivesShadows = true;
};

// Draws the mesh of the MeshHolder on its object.
class MeshRenderer final : public Renderer {
public:
    // The holder's mesh bounds under the object's localToWorld.
    Bounds bounds() const override;
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<MeshRenderer>(); }
};
// Draws a skinned mesh: its vertices follow the bone transforms (see
// Mesh.h for the skinning rule). Bone i of the renderer is the transform
// bind pose i of the mesh belongs to. The material slots are per sub-mesh;
// sharedMaterial is the first of them.
class SkinnedMeshRenderer final : public Renderer {
public:
    const MeshPtr& sharedMesh() const { return _mesh; }
    void SetSharedMesh(MeshPtr mesh) { _mesh = std::move(mesh); }

    // The bones in mesh order; a destroyed bone reads as nullptr.
    std::vector<Transform*> bones() const;
    void SetBones(const std::vector<Transform*>& bones);
    std::size_t boneCount() const { return _bones.size(); }
    // The transform the bounds follow; nullptr: this renderer's own.
    Transform* rootBone() const { return _rootBone.Get(); }
    void SetRootBone(Transform* root) { _rootBone = Handle<Transform>(root); }

    BonesPerVertex quality() const { return _quality; }
    void SetQuality(BonesPerVertex quality) { _quality = quality; }
    // Whether the bounds are kept current while nothing sees the renderer;
    // false until set.
    bool updateWhenOffscreen() const { return _updateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool on) { _updateWhenOffscreen = on; }

    // The box in the root bone's space: the mesh's bounds unless set.
    Bounds localBounds() const;
    void SetLocalBounds(const Bounds& box) { _localBounds = box; _ownBounds = true; }
    // The world box: localBounds under the root bone's localToWorld.
    Bounds bounds() const override;

    // The skin matrix of each bone (localToWorld * bind pose; a missing
    // bone gives this renderer's localToWorld).
    std::vector<Matrix4x4> SkinMatrices() const;
    // The mesh's vertices skinned at the bones' current pose, in world
    // space; empty without a mesh.
    void PoseVertices(std::vector<Vector3>& out) const;
    std::vector<Vector3> PosedVertices() const {
        std::vector<Vector3> out;
        PoseVertices(out);
        return out;
    }

    std::shared_ptr<Component> CopyForClone() const override;
    void RemapReferences(const CloneMap& map) override;

private:
    MeshPtr _mesh;
    std::vector<Handle<Transform>> _bones;
    Handle<Transform> _rootBone;
    BonesPerVertex _quality = BonesPerVertex::Auto;
    bool _updateWhenOffscreen = false;
    Bounds _localBounds;
    bool _ownBounds = false;
};
// The renderer a particle system draws with (on the same object). Its
// bounds are where the system's particles can reach: a cube around the
// object of half side startSize / 2 + |startSpeed| × startLifetime, scaled
// with the object (the base's box without a system).
class ParticleSystemRenderer final : public Renderer {
public:
    Bounds bounds() const override;
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<ParticleSystemRenderer>(); }
};

}  // namespace citadel::engine

// Particle systems draw through the renderer above; most users of one want
// the other.
#include "platform/engine/ParticleSystem.h"
