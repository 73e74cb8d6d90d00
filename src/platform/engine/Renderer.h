// Renderers: components that would draw their object with a material. Here
// they hold their materials and draw order, which is what the framework
// reads and sets.
//
// sharedMaterial is the material as assigned, possibly shared by many
// renderers; material() gives this renderer its own copy the first time it
// is asked for (so changing it leaves the others alone) and that copy from
// then on.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

class Renderer : public Component {
public:
    // The assigned material; nullptr when none.
    const std::shared_ptr<Material>& sharedMaterial() const { return _shared; }
    // Assigns `material`; an own copy made earlier is dropped.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material (made from sharedMaterial on first use;
    // nullptr when there is no material at all).
    Material* material();

    // Draw order among renderers of the same depth; 0 until set.
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // The world box of what it draws; a renderer with nothing to draw gives
    // a box of zero size at its object's position.
    virtual Bounds bounds() const;

protected:
    // A renderer's copy shares the assigned material, or gets its own copy
    // of this renderer's own material.
    template <class T>
    std::shared_ptr<Component> CopyRenderer() const {
        return CopyAs<T>([this](Renderer& copy) { CopyRendererInto(copy); });
    }

private:
    void CopyRendererInto(Renderer& copy) const;

    std::shared_ptr<Material> _shared;
    bool _ownCopy = false;
    int _sortingOrder = 0;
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
// bind pose i of the mesh belongs to. The materials are per sub-mesh;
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

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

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
    std::vector<std::shared_ptr<Material>> _materials;
    BonesPerVertex _quality = BonesPerVertex::Auto;
    bool _updateWhenOffscreen = false;
    Bounds _localBounds;
    bool _ownBounds = false;
};
// The renderer a particle system draws with (on the same object).
class ParticleSystemRenderer final : public Renderer {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<ParticleSystemRenderer>(); }
};

// A particle system as state: playing or not. It draws through the
// ParticleSystemRenderer on its object.
class ParticleSystem final : public Component {
public:
    bool isPlaying() const { return _playing; }
    void Play() { _playing = true; }
    void Stop() { _playing = false; }
    // The renderer on this object, nullptr when there is none.
    ParticleSystemRenderer* renderer() const;

    std::shared_ptr<Component> CopyForClone() const override {
        return CopyAs<ParticleSystem>([this](ParticleSystem& copy) { copy._playing = _playing; });
    }

private:
    bool _playing = false;
};

}  // namespace citadel::engine
