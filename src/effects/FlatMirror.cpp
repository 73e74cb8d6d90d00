/*
 * Renders a planar reflection into a texture just before a camera draws the mirror. OnBeforeDrawn
 * checks that a pass may start, makes sure the texture and a reflection camera for the viewer
 * exist, renders the scene mirrored about the plane across the object's up axis, and hands the
 * texture and a projection matrix to the mirror's materials. The picture is taken from
 * mirrorCamera; the viewer only selects which reflection camera is used. Scope objects restore the
 * global render state a pass changes, and one flag shared by all mirrors keeps passes from
 * nesting.
 */
#include "effects/FlatMirror.h"

#include <cmath>
#include <string>

#include "platform/engine/Drawing.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SkyBox.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"

namespace citadel::effects {

using engine::Camera;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

namespace {

// Rendering a reflection may draw another mirror, whose OnBeforeDrawn would start a pass inside
// this one; CanReflect tests this flag to stop that. It has no lock, so passes must stay on one
// thread.
bool insideRendering = false;

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

Vector4 Row(const Matrix4x4& m, int row) { return {m.Get(row, 0), m.Get(row, 1), m.Get(row, 2), m.Get(row, 3)}; }

// Everything a reflection pass changes outside the mirror, put back when the
// pass ends however it ends.
class ReflectionScope {
public:
    // Both values are read before the pass changes them, so OnBeforeDrawn must create the scope
    // first.
    ReflectionScope() : _pixelLights(engine::Graphics::pixelLightCount()), _culling(engine::Draw::invertCulling()) {
        insideRendering = true;
    }
    ~ReflectionScope() {
        engine::Draw::SetInvertCulling(_culling);
        engine::Graphics::SetPixelLightCount(_pixelLights);
        insideRendering = false;
    }
    ReflectionScope(const ReflectionScope&) = delete;
    ReflectionScope& operator=(const ReflectionScope&) = delete;

private:
    int _pixelLights;
    bool _culling;
};

// The reflection camera goes back under the viewing camera when its pass ends.
class PlacementScope {
public:
    PlacementScope(engine::Transform& moved, Vector3 home) : _moved(moved), _home(home) {}
    ~PlacementScope() { _moved.SetPosition(_home); }
    PlacementScope(const PlacementScope&) = delete;
    PlacementScope& operator=(const PlacementScope&) = delete;

private:
    engine::Transform& _moved;
    Vector3 _home;
};

void CopyCameraSettings(const Camera& from, Camera& to) {
    to.SetClearMode(from.clearMode());
    to.SetBackdrop(from.backdrop());
    to.SetFarPlane(from.farPlane());
    to.SetNearPlane(from.nearPlane());
    to.SetProjection(from.projection());
    to.SetFieldOfView(from.fieldOfView());
    to.SetAspect(from.aspect());
    to.SetOrthoHalfHeight(from.orthoHalfHeight());
}

}  // namespace

bool FlatMirror::s_InsideRendering() { return insideRendering; }

// Mirrors a point p as p - 2 (n·p + w) n, which needs a unit normal n in x, y, z. For the plane
// (0, 1, 0, -2), at height 2, m11 is -1 and m13 is 4, so height 5 goes to -5 + 4 = -1.
Matrix4x4 FlatMirror::CalculateReflectionMatrix(Vector4 plane) {
    Matrix4x4 r;
    r.m00 = 1.0f - 2.0f * plane.x * plane.x;
    r.m01 = -2.0f * plane.x * plane.y;
    r.m02 = -2.0f * plane.x * plane.z;
    r.m03 = -2.0f * plane.w * plane.x;
    r.m10 = -2.0f * plane.y * plane.x;
    r.m11 = 1.0f - 2.0f * plane.y * plane.y;
    r.m12 = -2.0f * plane.y * plane.z;
    r.m13 = -2.0f * plane.w * plane.y;
    r.m20 = -2.0f * plane.z * plane.x;
    r.m21 = -2.0f * plane.z * plane.y;
    r.m22 = 1.0f - 2.0f * plane.z * plane.z;
    r.m23 = -2.0f * plane.w * plane.z;
    r.m33 = 1.0f;
    return r;
}

Vector4 FlatMirror::CameraSpacePlane(const Matrix4x4& view, Vector3 pos, Vector3 normal, float clipPlaneOffset) {
    const Vector3 point = view.MultiplyPoint(pos + normal * clipPlaneOffset);
    Vector3 n = view.MultiplyVector(normal);
    const float length = n.magnitude();
    // A normal too short to normalise becomes zero, which makes the whole plane zero;
    // CalculateObliqueMatrix then returns nullopt and the ordinary projection is used.
    n = length > 1e-5f ? n / length : Vector3::zero();
    return {n.x, n.y, n.z, -Vector3::Dot(point, n)};
}

// Replaces the depth row so that the near plane becomes clipPlane, cutting off what lies behind
// the mirror. With depth running from -w to w the near plane is row 3 plus row 2, hence c minus
// row 3 below.
std::optional<Matrix4x4> FlatMirror::CalculateObliqueMatrix(const Matrix4x4& projection, Vector4 clipPlane) {
    if (clipPlane.squaredMagnitude() == 0.0f) return std::nullopt;
    const Vector4 corner = projection.inverse() * Vector4(Sign(clipPlane.x), Sign(clipPlane.y), 1.0f, 1.0f);
    const float along = Vector4::Dot(clipPlane, corner);
    if (along == 0.0f || !std::isfinite(along)) return std::nullopt;
    // Scaled so that c gives 2 at the corner, which puts the new far plane, row 3 minus row 2,
    // through that corner of the old view volume.
    const Vector4 c = clipPlane * (2.0f / along);
    const Vector4 last = Row(projection, 3);
    Matrix4x4 m = projection;
    m.m20 = c.x - last.x;
    m.m21 = c.y - last.y;
    m.m22 = c.z - last.z;
    m.m23 = c.w - last.w;
    return m;
}

Camera* FlatMirror::ReflectionCameraFor(const Camera& viewer) const {
    const auto it = _reflectionCameras.find(viewer.instanceId());
    return it == _reflectionCameras.end() ? nullptr : it->second.Get();
}

bool FlatMirror::CanReflect() const {
    if (!activeAndEnabled() || insideRendering || !mirrorCamera.Get()) return false;
    const auto* renderer = gameObject()->GetComponent<engine::Renderer>();
    return renderer && renderer->enabled() && renderer->sharedMaterial();
}

void FlatMirror::OnBeforeDrawn(Camera& camera) {
    if (!CanReflect()) return;
    ReflectionScope scope;
    // Must come before ReflectionCamera, which relies on the viewer's entry being there.
    CreateMirrorObjects(camera);
    Camera& source = *mirrorCamera.Get();
    Camera& reflection = ReflectionCamera(camera);
    if (m_DisablePixelLights) engine::Graphics::SetPixelLightCount(0);
    CopyCameraSettings(source, reflection);
    RenderReflection(source, reflection);
    FeedMaterials(source);
}

void FlatMirror::CreateMirrorObjects(Camera& viewer) {
    if (!_texture || _oldTextureSize != m_TextureSize) {
        if (_texture) engine::Object::Destroy(_texture.get());
        _texture.reset();
        auto texture = std::make_shared<engine::RenderTarget>(
            m_TextureSize, m_TextureSize, 16, engine::TargetFormat::Rgba8,
            "__MirrorReflection" + std::to_string(instanceId()));
        engine::TargetSampling sampling = texture->sampling();
        sampling.powerOfTwo = true;
        texture->SetSampling(sampling);
        _texture = std::move(texture);
        _oldTextureSize = m_TextureSize;
    }
    // One camera is kept per viewer id. An entry whose handle no longer yields a camera is
    // replaced below.
    if (ReflectionCameraFor(viewer)) return;
    engine::GameObject* go = engine::GameObject::Create("Mirror Refl Camera id" + std::to_string(instanceId()) +
                                                        " for " + std::to_string(viewer.instanceId()));
    go->SetObjectFlags(engine::ObjectFlags::UnlistedUnsaved);
    auto* camera = go->AddComponent<Camera>();
    // Stays disabled because RenderReflection draws it with an explicit Render call.
    camera->SetEnabled(false);
    go->AddComponent<engine::SkyBox>();
    go->AddComponent<engine::FlareLayer>();
    go->transform()->SetPosition(transform()->position());
    go->transform()->SetRotation(transform()->rotation());
    _reflectionCameras[viewer.instanceId()] = engine::Handle<Camera>(camera);
}

Camera& FlatMirror::ReflectionCamera(Camera& viewer) { return *ReflectionCameraFor(viewer); }

void FlatMirror::RenderReflection(Camera& source, Camera& reflection) {
    const Vector3 pos = transform()->position();
    const Vector3 normal = transform()->up();
    // With up (0, 1, 0), height 2 and an offset of 0.07, d is -2.07, so the scene mirrors about
    // height 2.07, the same plane that CameraSpacePlane clips at.
    const float d = -Vector3::Dot(normal, pos) - m_ClipPlaneOffset;
    const Matrix4x4 reflect = CalculateReflectionMatrix({normal.x, normal.y, normal.z, d});
    const Matrix4x4 view = source.ViewMatrix() * reflect;
    reflection.SetViewMatrix(view);
    const Vector4 clipPlane = CameraSpacePlane(view, pos, normal, m_ClipPlaneOffset);
    if (const auto oblique = CalculateObliqueMatrix(source.ProjectionMatrix(), clipPlane))
        reflection.SetProjectionMatrix(*oblique);
    else
        reflection.SetProjectionMatrix(source.ProjectionMatrix());
    reflection.SetCullMask(m_ReflectLayers & ~(1 << kUnreflectedLayer));
    reflection.SetTarget(_texture);

    engine::Transform& placed = *reflection.transform();
    const Vector3 sourcePos = source.transform()->position();
    // Mirroring reverses the winding of triangles, so without this the front faces would be
    // culled. ReflectionScope puts the old setting back.
    engine::Draw::SetInvertCulling(true);
    PlacementScope back(placed, sourcePos);
    placed.SetPosition(reflect.MultiplyPoint(sourcePos));
    const Vector3 euler = source.transform()->eulerAngles();
    placed.SetEulerAngles({0.0f, euler.y, euler.z});
    reflection.Render();
}

const std::vector<std::shared_ptr<engine::Material>>& FlatMirror::Materials() {
    // Fetched once, even when there is no renderer, so materials assigned to the renderer later
    // are not picked up.
    if (!_materialsFetched) {
        if (const auto* renderer = gameObject()->GetComponent<engine::Renderer>())
            _materials = renderer->sharedMaterials();
        _materialsFetched = true;
    }
    return _materials;
}

void FlatMirror::FeedMaterials(const Camera& source) {
    // Maps -1..1 to the texture range 0..1: -1 becomes 0.5 * -1 + 0.5 = 0, and 1 becomes 1.
    const Matrix4x4 toUnit =
        Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    const Vector3 scale = transform()->lossyScale();
    // Cancels the object's scale inside localToWorldMatrix: a scale of 2 meets 0.5.
    const Matrix4x4 unscale = Matrix4x4::Scale({1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z});
    const Matrix4x4 projMatrix =
        toUnit * source.ProjectionMatrix() * source.ViewMatrix() * transform()->localToWorldMatrix() * unscale;
    for (const auto& material : Materials()) {
        if (!material) continue;
        if (material->HasProperty("_ReflectionTex")) material->SetTexture("_ReflectionTex", _texture);
        material->SetMatrix("_ProjMatrix", projMatrix);
    }
}

void FlatMirror::DestroyMirrorObjects() {
    if (_texture) engine::Object::Destroy(_texture.get());
    _texture.reset();
    _oldTextureSize = 0;
    // Each reflection camera sits on an object of its own, so the whole object is destroyed. The
    // next pass after enabling builds everything anew.
    for (auto& [viewer, camera] : _reflectionCameras)
        if (Camera* c = camera.Get()) engine::Object::Destroy(c->gameObject());
    _reflectionCameras.clear();
}

void FlatMirror::OnDisable() { DestroyMirrorObjects(); }

// The texture and reflection cameras are left out: a clone sharing them would destroy the
// original's when disabled, so it builds its own.
std::shared_ptr<engine::Component> FlatMirror::CopyForClone() const {
    return CopyAs<FlatMirror>([this](FlatMirror& copy) {
        copy.m_DisablePixelLights = m_DisablePixelLights;
        copy.m_TextureSize = m_TextureSize;
        copy.m_ClipPlaneOffset = m_ClipPlaneOffset;
        copy.m_ReflectLayers = m_ReflectLayers;
        copy.mirrorCamera = mirrorCamera;
    });
}

void FlatMirror::RemapReferences(const engine::CloneMap& map) { mirrorCamera = map.Map(mirrorCamera); }

}  // namespace citadel::effects
