/*
 * Draws what an added camera sees into a pooled texture and hands that to the projector's material
 * as its shadow picture. Awake must run before Start, which sets up the camera and material Awake
 * stored. From then on Update follows the target and decides in which frames the picture is
 * redrawn. If the projector, camera or target is missing, the steps that need it are skipped.
 */
#include "effects/SimpleShadowProjector.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"

namespace citadel::effects {

using engine::TargetFormat;

namespace {

constexpr int kRestingRedrawEvery = 3;
constexpr float kMovedSquaredDistance = 1e-10f;

}  // namespace

void SimpleShadowProjector::Awake() {
    _proj = engine::Handle<engine::Projector>(gameObject()->GetComponent<engine::Projector>());
    if (engine::Projector* p = _proj.Get()) _material = p->material();
    engine::Camera* camera = gameObject()->AddComponent<engine::Camera>();
    // Switched off so that it draws only when RenderShadow asks for it.
    if (camera) camera->SetEnabled(false);
    _camera = engine::Handle<engine::Camera>(camera);
}

TargetFormat SimpleShadowProjector::ShadowFormat() {
    // The 16-bit formats come first, as they take half the memory of Rgba8; 4444 is preferred for
    // its four alpha bits against one.
    if (engine::RenderTarget::SupportsFormat(TargetFormat::Argb4444)) return TargetFormat::Argb4444;
    if (engine::RenderTarget::SupportsFormat(TargetFormat::Argb1555)) return TargetFormat::Argb1555;
    return TargetFormat::Rgba8;
}

void SimpleShadowProjector::Start() {
    engine::Camera* camera = _camera.Get();
    if (!_shadowRT && camera) {
        _shadowRT = engine::RenderTargetPool::Get(projectorWidth, projectorHeight, 0, ShadowFormat());
        engine::TargetSampling sampling;
        sampling.filter = engine::TextureFilter::Trilinear;
        sampling.anisoLevel = 1;
        sampling.mipMaps = false;
        sampling.linearColour = true;
        _shadowRT->SetSampling(sampling);
        camera->SetTarget(_shadowRT);
        camera->SetClearMode(engine::ClearMode::SolidColor);
        camera->SetBackdrop(_color);
        // Shares the projector's depth range and aspect, so that the picture fits the volume it is
        // projected into.
        if (const engine::Projector* p = _proj.Get()) {
            camera->SetNearPlane(p->nearPlane());
            camera->SetFarPlane(p->farPlane());
            camera->SetAspect(p->aspect());
        }
        camera->SetProjection(engine::Projection::Orthographic);
        // In an orthographic view the half height sets the visible size; the field of view has no
        // effect on it.
        camera->SetOrthoHalfHeight(orthographicSize);
        camera->SetFieldOfView(fieldOfView);
        camera->SetDepthPicture(engine::DepthPicture::None);
        camera->SetLightingPath(engine::LightingPath::VertexLit);
        // Also sets _lastPos, so the first Update does not take the target's starting place for a
        // movement.
        UpdatePos();
        if (_material) _material->SetTexture("_ShadowTex", _shadowRT);
    }
    engine::Object::KeepAcrossLoads(gameObject());
}

void SimpleShadowProjector::UpdatePos() {
    const engine::Transform* target = trfTarget.Get();
    if (!target) return;
    transform()->SetPosition(target->position());
    // Keeps the target's position without the offset, since Update compares it with the target's
    // position again.
    _lastPos = target->position();
    transform()->Translate(transform()->TransformDirection(offsetPos));
}

void SimpleShadowProjector::RenderShadow() {
    if (engine::Camera* camera = _camera.Get()) camera->Render();
}

void SimpleShadowProjector::Update() {
    const engine::Transform* target = trfTarget.Get();
    if (target) {
        // Compares squares to save the root: 1e-10 stands for a distance of 1e-5, so a step of
        // 0.001 (1e-6 squared) counts as movement.
        if ((target->position() - _lastPos).squaredMagnitude() >= kMovedSquaredDistance) {
            UpdatePos();
            RenderShadow();
        } else if (_count % kRestingRedrawEvery == 0) {
            // A resting target is redrawn when _count is 0, 3, 6 and so on, so a change of its
            // pose still reaches the shadow at a third of the cost.
            RenderShadow();
        }
    }
    ++_count;
}

void SimpleShadowProjector::SetCullingMask(std::int32_t mask) {
    if (engine::Camera* camera = _camera.Get()) camera->SetCullMask(mask);
}

void SimpleShadowProjector::SetFieldView(float value) {
    // Kept even without a camera or projector, so Start and clones pick it up.
    fieldOfView = value;
    if (engine::Camera* camera = _camera.Get()) camera->SetFieldOfView(value);
    if (engine::Projector* p = _proj.Get()) p->SetFieldOfView(value);
}

void SimpleShadowProjector::SetOrthographicSize(float size) {
    orthographicSize = size;
    if (engine::Camera* camera = _camera.Get()) camera->SetOrthoHalfHeight(size);
    if (engine::Projector* p = _proj.Get()) p->SetOrthoHalfHeight(size);
}

void SimpleShadowProjector::OnDestroy() {
    engine::RenderTargetPool::Release(_shadowRT);
    _shadowRT.reset();
}

std::shared_ptr<engine::Component> SimpleShadowProjector::CopyForClone() const {
    // Only settings are copied. Texture, camera and material stay out, so the clone gets its own
    // and the pooled texture is not released twice.
    return CopyAs<SimpleShadowProjector>([this](SimpleShadowProjector& copy) {
        copy.projectorWidth = projectorWidth;
        copy.projectorHeight = projectorHeight;
        copy.trfTarget = trfTarget;
        copy.projectorAngle = projectorAngle;
        copy.offsetPos = offsetPos;
        copy._color = _color;
        copy.orthographicSize = orthographicSize;
        copy.fieldOfView = fieldOfView;
    });
}

void SimpleShadowProjector::RemapReferences(const engine::CloneMap& map) { trfTarget = map.Map(trfTarget); }

}  // namespace citadel::effects
