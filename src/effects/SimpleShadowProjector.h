// A soft shadow for showcase scenes: a disabled camera on the projector's
// object draws the followed character into a small temporary texture, and
// the projector throws that texture ("_ShadowTex") onto the ground. The
// texture is redrawn every frame the target moves and every third frame
// while it rests. The object survives scene loads. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Material.h"
#include "platform/engine/Projector.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Vector.h"

namespace citadel::effects {

class SimpleShadowProjector final : public engine::Component {
public:
    int projectorWidth = 900;
    int projectorHeight = 500;
    engine::Handle<engine::Transform> trfTarget;
    engine::Vector3 projectorAngle{45.0f, -140.0f, -180.0f};
    engine::Vector3 offsetPos{0.0f, 0.0f, -1.0f};
    engine::Color _color{1.0f, 1.0f, 1.0f, 0.0f};
    float orthographicSize = 4.6f;
    float fieldOfView = 38.0f;
    std::int64_t _count = 0;
    engine::Vector3 _lastPos;

    void SetCullingMask(std::int32_t mask);
    void SetFieldView(float value);
    void SetOrthographicSize(float size);
    const std::shared_ptr<engine::RenderTarget>& GetShadowRT() const { return _shadowRT; }
    const std::shared_ptr<engine::RenderTarget>& GetRenderTexture() const { return _shadowRT; }
    // The projector angle is authored but not applied.
    void UpdateAngle() {}
    // Moves under the target (see the .cpp).
    void UpdatePos();

    engine::Camera* _pjCamera() const { return _camera.Get(); }
    engine::Projector* _projector() const { return _proj.Get(); }
    const std::shared_ptr<engine::Material>& _pjMaterial() const { return _material; }

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static engine::TargetFormat ShadowFormat();
    void RenderShadow();

    engine::Handle<engine::Projector> _proj;
    engine::Handle<engine::Camera> _camera;
    std::shared_ptr<engine::Material> _material;
    std::shared_ptr<engine::RenderTarget> _shadowRT;
};

}  // namespace citadel::effects
