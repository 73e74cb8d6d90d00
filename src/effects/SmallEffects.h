// Small components content authors put on effect objects; each stands
// alone. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Material.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector.h"
#include "platform/ui/UIWidget.h"

namespace citadel::effects {

// Puts its object's renderers on top of the UI when started: every
// renderer below gets the render queue and the sorting order.
class EffectUIDepth final : public engine::Component {
public:
    int sortingOrder = 999;
    int renderQueue = 9999;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
};

// Keeps its renderers' materials one step (`offset`) above the nearest
// widget's draw call: at once after being enabled, then once every
// target-frame-rate frames (about once a second; every frame without a
// target rate). A widget without a draw call counts as queue 3000.
class EffectUIDepthAnchor final : public engine::Component {
public:
    static constexpr int kQueueWithoutDrawCall = 3000;
    int offset = 1;
    std::int64_t frameCount = 0;

    uikit::UIWidget* parentWidget() const { return _widget.Get(); }
    std::vector<engine::Renderer*> renderers() const;
    // The anchor of `go` (added when missing) with `offset`.
    static EffectUIDepthAnchor* AddAnchor(engine::GameObject& go, int offset);
    // Sets every renderer's queue now.
    void Apply();

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void FindTargets();
    engine::Handle<uikit::UIWidget> _widget;
    std::vector<engine::Handle<engine::Renderer>> _renderers;
    bool _found = false;
    bool _applyNow = false;
};

// Scales the particle systems below it by particleScale. The systems and
// their start size, speed, rotation and gravity are recorded per component
// when it starts, and every scale is taken against those records, so
// scaling is never cumulative and one effect's records never touch
// another's systems.
class ParticlesSize final : public engine::Component {
public:
    float particleScale = 2.0f;
    float prevScale = 1.0f;

    void ScaleParticleSystem(float scale);
    std::size_t recordedCount() const { return _records.size(); }

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;

private:
    struct Record {
        engine::Handle<engine::ParticleSystem> system;
        float startSize;
        float startSpeed;
        float startRotation;
        float gravityModifier;
    };
    std::vector<Record> _records;
};

// Scrolls the main texture of its renderer's first material (an own copy)
// by speed × frame time per frame, from (0, 0) whenever enabled.
class UvAnimation : public engine::Component {
public:
    float xspeed = 0.0f;
    float yspeed = 0.0f;
    engine::Vector2 offset() const { return _offset; }
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void Update() override;
    engine::Material* ScrolledMaterial() const;

private:
    engine::Vector2 _offset;
};

// UvAnimation that destroys its material copy when destroyed.
class UvRoll final : public UvAnimation {
public:
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnDestroy() override;
};

// Turns its object about its own axes, degrees per second.
class EffectRotateSelf final : public engine::Component {
public:
    float rotationSpeedX = 90.0f;
    float rotationSpeedY = 0.0f;
    float rotationSpeedZ = 0.0f;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Vector3 _speed;
};

// Hides its object when started and shows it again delayTime seconds later.
class Delay final : public engine::Component {
public:
    float delayTime = 1.0f;
    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void Start() override;

private:
    static engine::Task ShowAfter(engine::Handle<engine::GameObject> go, float seconds);
};

// A blob shadow under a light: after each frame's updates a ray from the
// light, against its forward direction, finds the caster surface; the
// material gets "_ShadowPosition" (the hit, w = 0) and "_ShadowSize" (the
// hit distance; 0.1 without a hit).
class CustomShadow final : public engine::Component {
public:
    static constexpr float kSizeWithoutHit = 0.1f;
    engine::Handle<engine::Transform> lightSource;
    std::int32_t shadowCastersLayer = 0;
    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    engine::Handle<engine::Renderer> _renderer;
};

}  // namespace citadel::effects
