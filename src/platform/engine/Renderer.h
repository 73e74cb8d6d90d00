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

    // The box drawn, in the object's own space; a unit cube until set.
    Bounds localBounds() const { return _localBounds; }
    void SetLocalBounds(Bounds bounds) { _localBounds = bounds; }
    // The box drawn, in world space.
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
    Bounds _localBounds{Vector3::zero(), Vector3(0.5f, 0.5f, 0.5f)};
};

class MeshRenderer final : public Renderer {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<MeshRenderer>(); }
};
class SkinnedMeshRenderer final : public Renderer {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<SkinnedMeshRenderer>(); }
};
// The renderer a particle system draws with (on the same object). Its
// bounds are where the system's particles can reach: a cube around the
// object of half side startSize / 2 + |startSpeed| × startLifetime, scaled
// with the object (the local bounds without a system).
class ParticleSystemRenderer final : public Renderer {
public:
    Bounds bounds() const override;
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<ParticleSystemRenderer>(); }
};

}  // namespace citadel::engine

// Particle systems draw through the renderer above; most users of one want
// the other.
#include "platform/engine/ParticleSystem.h"
