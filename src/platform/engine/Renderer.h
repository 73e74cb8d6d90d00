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

#include "platform/engine/Component.h"
#include "platform/engine/Material.h"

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

class MeshRenderer final : public Renderer {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<MeshRenderer>(); }
};
class SkinnedMeshRenderer final : public Renderer {
public:
    std::shared_ptr<Component> CopyForClone() const override { return CopyRenderer<SkinnedMeshRenderer>(); }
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
