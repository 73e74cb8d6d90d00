/*
 * Does the cameras' projection math and runs their drawing passes. Enabling a camera puts it in a
 * shared list, from which All builds the drawing order that RenderAll follows. Render calls hooks
 * and listeners first, then records the pass with its matrices, and last draws the scene, through
 * image effects when there are some. The coordinate methods build on each other: ViewMatrix and
 * ProjectionMatrix feed WorldToViewport and FrustumPlanes, and pixelArea ties viewport to pixels.
 * The camera list, the hooks and the pass log live in one CameraState with no lock.
 */
#include "platform/engine/Camera.h"
#include "platform/engine/Culling.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/DrawListener.h"
#include "platform/engine/Drawing.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Projector.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneLighting.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SkyBox.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {
namespace {

struct Enabled {
    Handle<Camera> camera;
    std::uint64_t order;
};

struct AboutToDrawHook {
    Camera::HookId id;
    std::function<void(Camera&)> call;
};

struct CameraState {
    std::vector<Enabled> enabled;
    std::uint64_t nextOrder = 1;
    std::deque<RenderRecord> renders;
    std::vector<AboutToDrawHook> hooks;
    Camera::HookId nextHook = 1;
    std::int64_t drawn = 0;  // every pass, also those the record no longer keeps
};

CameraState& State() {
    static CameraState state;
    return state;
}

// Clamps the edges, not the size: x -0.5 with width 1 becomes x 0 with width 0.5. A rectangle
// wholly outside collapses to zero width or height.
Rect ClipToUnit(Rect r) {
    const float x0 = std::clamp(r.xMin(), 0.0f, 1.0f);
    const float y0 = std::clamp(r.yMin(), 0.0f, 1.0f);
    const float x1 = std::clamp(r.xMax(), 0.0f, 1.0f);
    const float y1 = std::clamp(r.yMax(), 0.0f, 1.0f);
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

// The components of `go` that are also a T, enabled and active, as handles
// (a listener may destroy others while the pass runs).
template <class T>
std::vector<Handle<Component>> ListenersOn(const GameObject& go) {
    std::vector<Handle<Component>> out;
    for (Component* c : go.GetComponents<Component>())
        if (c->activeAndEnabled() && dynamic_cast<T*>(c)) out.emplace_back(c);
    return out;
}

template <class T, class F>
void Notify(const std::vector<Handle<Component>>& listeners, const char* where, F&& call) {
    // An earlier listener may have destroyed or disabled a later one, so each is checked again
    // just before its call. The cast relies on the list holding only components that are a T. An
    // exception is logged and the next listener still gets its turn.
    for (const auto& handle : listeners) {
        Component* c = handle.Get();
        if (!c || !c->activeAndEnabled()) continue;
        try {
            call(*dynamic_cast<T*>(c));
        } catch (...) {
            EngineLog::LogException(std::current_exception(), where);
        }
    }
}

// The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined. Mask 5 lets through layers 0 and 2.
bool LayerIn(int layer, std::int32_t mask) {
    return layer >= 0 && layer < 32 && (static_cast<std::uint32_t>(mask) >> layer & 1u) != 0;
}

}  // namespace

Camera* Camera::Main() {
    for (GameObject* go : GameObject::FindAllByTag(kMainTag))
        for (Camera* c : go->GetComponents<Camera>())
            if (c->enabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::All() {
    auto& enabled = State().enabled;
    // Handles of destroyed cameras go first, so the loop below can follow each one left.
    std::erase_if(enabled, [](const Enabled& e) { return !e.camera; });
    std::vector<std::pair<Camera*, std::uint64_t>> live;
    for (const Enabled& e : enabled)
        if (e.camera->activeAndEnabled()) live.emplace_back(e.camera.Get(), e.order);
    std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
        return a.first->drawOrder() != b.first->drawOrder() ? a.first->drawOrder() < b.first->drawOrder()
                                                            : a.second < b.second;
    });
    std::vector<Camera*> out;
    for (const auto& [camera, order] : live) out.push_back(camera);
    return out;
}

// Each enabling takes a fresh number, so a camera turned off and on again goes behind the others
// of its draw order: A (1), B (2) becomes B (2), A (3).
void Camera::OnEnable() {
    _enableOrder = State().nextOrder++;
    State().enabled.push_back({Handle<Camera>(this), _enableOrder});
}

void Camera::OnDisable() {
    const Handle<Camera> self(this);
    std::erase_if(State().enabled, [&](const Enabled& e) { return !e.camera || e.camera == self; });
}

void Camera::SetFieldOfView(float degrees) {
    // NaN fails both comparisons and is refused as well.
    if (degrees > 0.0f && degrees < 180.0f) _s.fieldOfView = degrees;
}

int Camera::surfaceWidth() const { return _s.target ? _s.target->width() : Screen::width(); }
int Camera::surfaceHeight() const { return _s.target ? _s.target->height() : Screen::height(); }

Rect Camera::pixelArea() const {
    // Clipping comes before scaling: on a surface 800 wide, a viewport with x 0.5 and width 0.75
    // is cut to width 0.5 and covers pixels 400 to 800.
    const Rect unit = ClipToUnit(_s.viewport);
    const auto w = static_cast<float>(surfaceWidth());
    const auto h = static_cast<float>(surfaceHeight());
    return {unit.x * w, unit.y * h, unit.width * w, unit.height * h};
}

// Stores fractions of the surface, so the area follows a later change of size: 400 of 800 pixels
// is kept as 0.5 and becomes 800 of 1600. Clipping is left to pixelArea.
void Camera::SetPixelArea(Rect pixels) {
    const auto w = static_cast<float>(surfaceWidth());
    const auto h = static_cast<float>(surfaceHeight());
    _s.viewport = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

float Camera::aspect() const {
    if (_s.fixedAspect > 0.0f) return _s.fixedAspect;
    const Rect area = pixelArea();
    return area.height > 0.0f && area.width > 0.0f ? area.width / area.height : 1.0f;
}

Matrix4x4 Camera::ViewMatrix() const { return _s.viewOverride ? _s.view : ViewMatrixFor(*transform()); }

void Camera::SetViewMatrix(const Matrix4x4& view) {
    _s.view = view;
    _s.viewOverride = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4& projection) {
    _s.projectionMatrix = projection;
    _s.projectionOverride = true;
}

Matrix4x4 Camera::ViewMatrixFor(const Transform& transform) {
    // The inverse of the rigid placement, then Z flipped.
    const Transform* t = &transform;
    const Quaternion inv = Quaternion::Inverse(t->rotation());
    const Vector3 p = t->position();
    const Vector3 x = inv * Vector3::right();
    const Vector3 y = inv * Vector3::up();
    const Vector3 z = inv * Vector3::forward();
    // R^-1 column by column: the world axes as the camera sees them.
    Matrix4x4 m = Matrix4x4::identity();
    m.m00 = x.x, m.m01 = y.x, m.m02 = z.x;
    m.m10 = x.y, m.m11 = y.y, m.m12 = z.y;
    m.m20 = -x.z, m.m21 = -y.z, m.m22 = -z.z;
    // The translation is minus the rotated position. The third row is already negated, so the same
    // formula serves it: an unrotated camera at z -10 has m22 = -1 and m23 = -10, which puts the
    // world origin at view z -10, ten units in front.
    m.m03 = -(m.m00 * p.x + m.m01 * p.y + m.m02 * p.z);
    m.m13 = -(m.m10 * p.x + m.m11 * p.y + m.m12 * p.z);
    m.m23 = -(m.m20 * p.x + m.m21 * p.y + m.m22 * p.z);
    return m;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (_s.projectionOverride) return _s.projectionMatrix;
    // Worked out anew on each call, so a changed setting or surface size leaves nothing stale. The
    // braces fill Frustum by position and must keep its field order.
    return ProjectionFor(_s.projection, {_s.fieldOfView, _s.orthoHalfHeight, aspect(), _s.nearPlane, _s.farPlane});
}

Matrix4x4 Camera::ProjectionFor(Projection projection, const Frustum& f) {
    if (projection == Projection::Orthographic) {
        const float h = f.orthoHalfHeight, a = f.aspect;
        return Matrix4x4::Ortho(-h * a, h * a, -h, h, f.nearPlane, f.farPlane);
    }
    return Matrix4x4::Perspective(f.fieldOfView, f.aspect, f.nearPlane, f.farPlane);
}

Matrix4x4 Camera::ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

Vector3 Camera::WorldToViewport(Vector3 world) const {
    const Matrix4x4 view = ViewMatrix();
    const Vector3 v = view.MultiplyPoint3x4(world);
    const Vector4 clip = ProjectionMatrix() * Vector4(v, 1.0f);
    // A point in the camera's own plane has w 0 in perspective; dividing by 1 instead avoids a
    // division by zero.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // x and y go from [-1, 1] to [0, 1], so 0.5 becomes 0.75. Depth is taken from view space,
    // where forward is -Z, and so stays in world units.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -v.z};
}

Vector3 Camera::ViewportToPixel(Vector3 viewport) const {
    const Rect area = pixelArea();
    return {area.x + viewport.x * area.width, area.y + viewport.y * area.height, viewport.z};
}

Vector3 Camera::PixelToViewport(Vector3 pixel) const {
    const Rect area = pixelArea();
    const float w = area.width != 0.0f ? area.width : 1.0f;
    const float h = area.height != 0.0f ? area.height : 1.0f;
    return {(pixel.x - area.x) / w, (pixel.y - area.y) / h, pixel.z};
}

Vector3 Camera::WorldToPixel(Vector3 world) const { return ViewportToPixel(WorldToViewport(world)); }

Vector3 Camera::ViewportToView(Vector3 viewport) const {
    // Inverts the projection of x and y at a known depth exactly, rather
    // than through an inverted matrix.
    const Matrix4x4 p = ProjectionMatrix();
    const float nx = viewport.x * 2.0f - 1.0f;
    const float ny = viewport.y * 2.0f - 1.0f;
    const float d = viewport.z;
    if (_s.projection == Projection::Orthographic)
        return {(nx - p.m03) / p.m00, (ny - p.m13) / p.m11, -d};
    // Perspective divided x and y by the depth, so they are multiplied back: with m00 = 1,
    // viewport x 0.75 at depth 10 gives 0.5 * 10 = 5.
    return {nx * d / p.m00, ny * d / p.m11, -d};
}

Vector3 Camera::ViewportToWorld(Vector3 viewport) const {
    const Vector3 v = ViewportToView(viewport);
    const Transform* t = transform();
    // View space looks down -Z but the transform's forward is +Z, so z is flipped back before the
    // rotation.
    return t->position() + t->rotation() * Vector3(v.x, v.y, -v.z);
}

Vector3 Camera::PixelToWorld(Vector3 pixel) const { return ViewportToWorld(PixelToViewport(pixel)); }

Ray Camera::RayThroughViewport(Vector3 viewport) const {
    const Vector3 nearPoint = ViewportToWorld({viewport.x, viewport.y, _s.nearPlane});
    const Vector3 farPoint = ViewportToWorld({viewport.x, viewport.y, _s.farPlane});
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

Ray Camera::RayThroughPixel(Vector3 pixel) const { return RayThroughViewport(PixelToViewport(pixel)); }

std::array<Plane, 6> Camera::FrustumPlanes() const {
    // Inside the view volume, each clip coordinate lies within [-w, w]:
    // every bound is a sum or difference of the last row with another.
    const Matrix4x4 m = ViewProjectionMatrix();
    const Vector4 rows[4] = {{m.m00, m.m01, m.m02, m.m03},
                             {m.m10, m.m11, m.m12, m.m13},
                             {m.m20, m.m21, m.m22, m.m23},
                             {m.m30, m.m31, m.m32, m.m33}};
    std::array<Plane, 6> planes;
    for (int i = 0; i < 6; ++i) {
        // Even i takes the lower bound and odd i the upper one of row i / 2: i = 0 is w + x >= 0
        // (left), i = 1 is w - x >= 0 (right).
        const Vector4 r = i % 2 == 0 ? rows[3] + rows[i / 2] : rows[3] - rows[i / 2];
        const float length = Vector3(r.x, r.y, r.z).magnitude();
        // Scaling normal and distance alike leaves the plane in place and makes SignedDistance a
        // length in world units, which SeesSphere compares with a radius.
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        planes[static_cast<std::size_t>(i)] = {Vector3(r.x, r.y, r.z) * scale, r.w * scale};
    }
    return planes;
}

bool Camera::Sees(Vector3 world) const { return SeesSphere(world, 0.0f); }

// One plane with the whole sphere behind it is enough to reject: with radius 2, a centre at
// distance -1.5 passes that plane and one at -2.5 does not. Sees passes radius 0, so a point
// exactly on a plane is not rejected.
bool Camera::SeesSphere(Vector3 center, float radius) const {
    for (const Plane& plane : FrustumPlanes())
        if (plane.SignedDistance(center) < -radius) return false;
    return true;
}

bool Camera::SeesBox(const Bounds& box) const { return PlanesTouchBox(FrustumPlanes(), box); }

void Camera::WorldToPixelMany(const Vector3* world, Vector3* out, std::size_t count) const {
    const Matrix4x4 view = ViewMatrix();
    const Matrix4x4 vp = ProjectionMatrix() * view;
    const Rect area = pixelArea();
    // Folds the viewport step into one scale and offset. With area x 100 and width 800, sx is 400
    // and ox 500, so a clip x / w of 0.5 gives pixel 700, the same as 100 + 0.75 * 800 by way of
    // the viewport.
    const float sx = area.width * 0.5f, sy = area.height * 0.5f;
    const float ox = area.x + sx, oy = area.y + sy;
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3 p = world[i];
        const float cx = vp.m00 * p.x + vp.m01 * p.y + vp.m02 * p.z + vp.m03;
        const float cy = vp.m10 * p.x + vp.m11 * p.y + vp.m12 * p.z + vp.m13;
        float cw = vp.m30 * p.x + vp.m31 * p.y + vp.m32 * p.z + vp.m33;
        const float depth = -(view.m20 * p.x + view.m21 * p.y + view.m22 * p.z + view.m23);
        if (cw == 0.0f) cw = 1.0f;
        const float inv = 1.0f / cw;
        out[i] = {ox + cx * inv * sx, oy + cy * inv * sy, depth};
    }
}

void Camera::Render() {
    if (_rendering) {
        EngineLog::LogWarning("Camera " + name() + " asked to render inside its own pass; refused");
        return;
    }
    _rendering = true;
    // A hook or listener may render another camera inside this pass, so the camera current before
    // is remembered and put back at the end, also when an exception leaves.
    const InstanceId outer = DrawRecorder::currentCamera();
    DrawRecorder::SetCurrentCamera(instanceId());
    try {
        // Hooks and listeners run before the record is filled, so settings they change are
        // recorded, and a pass they start themselves is logged ahead of this one.
        NotifyAboutToDraw();
        NotifyRenderersSeen();
        if (_s.target) _s.target->Allocate();
        auto& renders = State().renders;
        ++State().drawn;
        if (renders.size() >= kRenderLogLimit) renders.pop_front();
        RenderRecord r;
        r.camera = instanceId();
        r.cameraName = name();
        r.frame = Time::frameCount();
        r.target = _s.target ? _s.target->instanceId() : 0;
        r.targetName = _s.target ? _s.target->name() : std::string();
        r.pixelArea = pixelArea();
        r.cullMask = _s.cullMask;
        r.clearMode = _s.clearMode;
        r.view = ViewMatrix();
        r.projection = ProjectionMatrix();
        r.invertCulling = Draw::invertCulling();
        renders.push_back(std::move(r));
        RunImageEffects();
    } catch (...) {
        _rendering = false;
        DrawRecorder::SetCurrentCamera(outer);
        throw;
    }
    _rendering = false;
    DrawRecorder::SetCurrentCamera(outer);
}

void Camera::NotifyAboutToDraw() {
    // Walks a copy because a hook may add or remove hooks. One removed during the walk is skipped
    // by the id test, and one added waits for the next pass.
    const auto hooks = State().hooks;
    for (const auto& hook : hooks) {
        const bool present = std::any_of(State().hooks.begin(), State().hooks.end(),
                                         [&](const AboutToDrawHook& h) { return h.id == hook.id; });
        if (!present) continue;
        try {
            hook.call(*this);
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "Camera about-to-draw hook");
        }
    }
    if (!Object::IsAlive(this)) return;
    Notify<DrawListener>(ListenersOn<DrawListener>(*gameObject()), "OnCameraAboutToDraw",
                         [this](DrawListener& l) { l.OnCameraAboutToDraw(*this); });
}

void Camera::NotifyRenderersSeen() {
    const auto planes = FrustumPlanes();
    auto seen = [&](const Renderer& r) {
        if (!r.activeAndEnabled() || !LayerIn(r.gameObject()->layer(), _s.cullMask)) return false;
        return PlanesTouchBox(planes, r.bounds());
    };
    // The list is complete before the first call, so a listener that moves a renderer does not add
    // others to this pass. One visible renderer is enough to list its object's listener.
    std::vector<Handle<Component>> listeners;
    for (Component* c : DrawListener::All()) {
        if (!c->activeAndEnabled()) continue;
        const auto renderers = c->gameObject()->GetComponents<Renderer>();
        if (std::any_of(renderers.begin(), renderers.end(), [&](const Renderer* r) { return seen(*r); }))
            listeners.emplace_back(c);
    }
    Notify<DrawListener>(listeners, "OnBeforeDrawn", [this](DrawListener& l) { l.OnBeforeDrawn(*this); });
}

void Camera::DrawScene(RenderTarget* into) {
    if (into) into->Allocate();
    if (DrawRecorder::recording()) {
        DrawCommand c;
        c.op = DrawOp::CameraPass;
        c.destination = SurfaceRef::Of(into);
        c.mask = _s.cullMask;
        c.color = _s.backdrop;
        if (_s.clearMode == ClearMode::Sky) {
            const SkyBox* own = gameObject()->GetComponent<SkyBox>();
            // A SkyBox on the camera's object wins only when it is enabled and has a material;
            // otherwise the scene's sky is used, and without that the command carries no material.
            auto sky = own && own->enabled() && own->material() ? own->material() : SceneLighting::skyMaterial();
            if (sky) c.material = Material::Copy(*sky, sky->name());
        }
        DrawRecorder::Record(std::move(c));
    }
    Projector::DrawAllFor(*this);
}

void Camera::RunImageEffects() {
    const auto effects = ListenersOn<ImageEffect>(*gameObject());
    if (effects.empty()) {
        DrawScene(_s.target.get());
        return;
    }
    const int w = surfaceWidth(), h = surfaceHeight();
    const TargetFormat format = _s.hdr ? TargetFormat::RgbaHalf : TargetFormat::Rgba8;
    auto source = RenderTargetPool::Get(w, h, 24, format);
    DrawScene(source.get());
    // Each effect is given the target the one before drew into. With three effects: scene to A, A
    // to B, B to C, C to the camera's target or the screen, each source being released after its
    // effect has run.
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const bool last = i + 1 == effects.size();
        std::shared_ptr<RenderTarget> next = last ? nullptr : RenderTargetPool::Get(w, h, 0, format);
        RenderTarget* destination = last ? _s.target.get() : next.get();
        Notify<ImageEffect>({effects[i]}, "OnImageDrawn",
                            [&](ImageEffect& e) { e.OnImageDrawn(*source, destination); });
        RenderTargetPool::Release(source);
        source = std::move(next);
    }
}

void Camera::RenderAll() {
    for (Camera* c : All()) c->Render();
}

// Hands out the live log: a pass or ClearRenders while a caller walks it invalidates the caller's
// iterators.
const std::deque<RenderRecord>& Camera::Renders() { return State().renders; }

std::int64_t Camera::RenderTotal() { return State().drawn; }

void Camera::ClearRenders() {
    State().renders.clear();
    State().drawn = 0;
}

Camera::HookId Camera::AddAboutToDrawHook(std::function<void(Camera&)> hook) {
    const HookId id = State().nextHook++;
    State().hooks.push_back({id, std::move(hook)});
    return id;
}

void Camera::RemoveAboutToDrawHook(HookId id) {
    std::erase_if(State().hooks, [id](const AboutToDrawHook& h) { return h.id == id; });
}

void Camera::ClearHooks() { State().hooks.clear(); }

std::shared_ptr<Component> Camera::CopyForClone() const {
    // The matrix overrides are copied along with the other settings, and both cameras then share
    // one target. The enabling number and the rendering flag are not carried over here, since they
    // describe this camera's own state.
    return CopyAs<Camera>([this](Camera& copy) { copy._s = _s; });
}

}  // namespace citadel::engine
