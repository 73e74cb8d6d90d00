// Cameras: what the scene is seen through, with exact projection math.
//
// Spaces:
//   world     the scene's left-handed axes (+X right, +Y up, +Z forward);
//   view      the camera at the origin looking down -Z, +Y up (the view
//             matrix flips Z so the projection maps the usual clip space);
//   viewport  (0, 0) bottom-left to (1, 1) top-right of the camera's own
//             rectangle; z is the distance in front of the camera along
//             its forward axis, in world units (negative: behind it);
//   pixel     the screen's (or the target's) pixels, (0, 0) bottom-left,
//             within the camera's pixel area; z as for viewport.
// The projection maps view space to clip space with x, y, z in [-1, 1]
// after the division by w.
//
// A camera draws into its target or, without one, the screen; its pixel
// area is its viewport rectangle (clipped to the unit square) scaled by that
// surface's size. Its aspect is the pixel area's unless set.
//
// The main camera is the enabled camera on the first active object tagged
// "MainCamera". Every enabled camera draws once at the end of each frame,
// in drawing order (the render phase, after every late update), and Render
// draws one more pass on request. Nothing is drawn headless; each pass is
// recorded (which camera, at which frame, into what, with which matrices)
// so later code can be checked.
//
// One pass, in order:
//   1. the about-to-draw hooks, then DrawListener::OnCameraAboutToDraw of
//      the components on the camera's object;
//   2. DrawListener::OnBeforeDrawn of the components on the objects of the
//      enabled renderers the camera sees (their layer in the cull mask,
//      their bounds in the view volume), in the order the listeners were
//      made;
//   3. the scene is drawn (a CameraPass command, with the sky material when
//      the camera clears to the sky), then the projectors it sees;
//   4. with image effects on the camera's object, the scene goes into a
//      pooled target first, and each effect in turn writes the next picture,
//      the last one into the camera's target or the screen.
// A camera asked to render inside its own pass is refused (logged). Main
// thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

enum class Projection : int { Perspective = 0, Orthographic = 1 };

// What a camera wipes before it draws.
enum class ClearMode : int {
    Sky = 1,        // the sky backdrop
    SolidColor = 2, // the backdrop colour
    DepthOnly = 3,  // depth only: draws over what earlier cameras left
    Nothing = 4,
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane: the points p with Dot(normal, p) + distance == 0; positive on
// the side the normal points to.
struct Plane {
    Vector3 normal;
    float distance = 0;
    float SignedDistance(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
};

// One recorded camera pass.
struct RenderRecord {
    InstanceId camera = 0;
    std::string cameraName;
    std::int64_t frame = 0;
    InstanceId target = 0;    // 0: the screen
    std::string targetName;   // "" for the screen
    Rect pixelArea;
    std::int32_t cullMask = 0;
    ClearMode clearMode = ClearMode::Sky;
    Matrix4x4 view;
    Matrix4x4 projection;
    bool invertCulling = false;
};

// Whether a camera also draws a depth picture for effects.
enum class DepthPicture : int { None = 0, Depth = 1 };
// How a camera lights what it draws.
enum class LightingPath : int { Default = 0, VertexLit = 1, Forward = 2, Deferred = 3 };

class Camera final : public Component {
public:
    // The tag that marks the main camera's object.
    static constexpr std::string_view kMainTag = "MainCamera";

    // See above; nullptr when no tagged object carries an enabled camera.
    static Camera* Main();
    // Every enabled camera on an active object, in drawing order: lower
    // draw order first, then in the order they were enabled.
    static std::vector<Camera*> All();

    Projection projection() const { return _s.projection; }
    void SetProjection(Projection p) { _s.projection = p; }
    // Vertical field of view in degrees, for perspective; 60 until set.
    // Values outside (0, 180) are refused (kept).
    float fieldOfView() const { return _s.fieldOfView; }
    void SetFieldOfView(float degrees);
    // Half the view's height in world units, for orthographic; 5 until set.
    float orthoHalfHeight() const { return _s.orthoHalfHeight; }
    void SetOrthoHalfHeight(float halfHeight) { _s.orthoHalfHeight = halfHeight; }
    // Clip planes; 0.3 and 1000 until set.
    float nearPlane() const { return _s.nearPlane; }
    void SetNearPlane(float distance) { _s.nearPlane = distance; }
    float farPlane() const { return _s.farPlane; }
    void SetFarPlane(float distance) { _s.farPlane = distance; }

    // The normalised rectangle of the surface drawn into; (0, 0, 1, 1).
    Rect viewport() const { return _s.viewport; }
    void SetViewport(Rect viewport) { _s.viewport = viewport; }
    // The viewport in the surface's pixels, clipped to the surface.
    Rect pixelArea() const;
    // Sets the viewport from pixels of the current surface.
    void SetPixelArea(Rect pixels);
    // The surface drawn into: the target's size, or the screen's.
    int surfaceWidth() const;
    int surfaceHeight() const;

    // Width over height: the pixel area's (1 for an empty area) unless set.
    float aspect() const;
    void SetAspect(float aspect) { _s.fixedAspect = aspect; }
    void ResetAspect() { _s.fixedAspect = 0.0f; }

    // Layers drawn (bit 1 << layer); all (-1) until set.
    std::int32_t cullMask() const { return _s.cullMask; }
    void SetCullMask(std::int32_t mask) { _s.cullMask = mask; }
    ClearMode clearMode() const { return _s.clearMode; }
    void SetClearMode(ClearMode mode) { _s.clearMode = mode; }
    Color backdrop() const { return _s.backdrop; }
    void SetBackdrop(Color color) { _s.backdrop = color; }
    // Wide-range colour drawing; off until set.
    bool hdr() const { return _s.hdr; }
    void SetHdr(bool on) { _s.hdr = on; }
    // Cameras draw in rising order of this; 0 until set.
    float drawOrder() const { return _s.drawOrder; }
    void SetDrawOrder(float order) { _s.drawOrder = order; }
    // nullptr: the screen.
    const std::shared_ptr<RenderTarget>& target() const { return _s.target; }
    void SetTarget(std::shared_ptr<RenderTarget> target) { _s.target = std::move(target); }

    DepthPicture depthPicture() const { return _s.depthPicture; }
    void SetDepthPicture(DepthPicture mode) { _s.depthPicture = mode; }
    LightingPath lightingPath() const { return _s.lightingPath; }
    void SetLightingPath(LightingPath path) { _s.lightingPath = path; }

    // World to view space (see above); scale of the object is ignored. A
    // matrix set with SetViewMatrix replaces it until ResetViewMatrix.
    Matrix4x4 ViewMatrix() const;
    void SetViewMatrix(const Matrix4x4& view);
    void ResetViewMatrix() { _s.viewOverride = false; }
    // From the projection settings, or the matrix set until reset.
    Matrix4x4 ProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& projection);
    void ResetProjectionMatrix() { _s.projectionOverride = false; }
    // The view matrix of something placed by `t`, looking along its forward
    // axis (what ViewMatrix answers without an override).
    static Matrix4x4 ViewMatrixFor(const Transform& t);
    // The projection of a view volume (what ProjectionMatrix answers
    // without an override).
    struct Frustum {
        float fieldOfView;
        float orthoHalfHeight;
        float aspect;
        float nearPlane;
        float farPlane;
    };
    static Matrix4x4 ProjectionFor(Projection projection, const Frustum& frustum);
    // ProjectionMatrix() * ViewMatrix().
    Matrix4x4 ViewProjectionMatrix() const;

    Vector3 WorldToViewport(Vector3 world) const;
    Vector3 WorldToPixel(Vector3 world) const;
    Vector3 ViewportToWorld(Vector3 viewport) const;
    Vector3 PixelToWorld(Vector3 pixel) const;
    Vector3 ViewportToPixel(Vector3 viewport) const;
    Vector3 PixelToViewport(Vector3 pixel) const;
    // The ray from the near plane through a point (x, y; z ignored).
    Ray RayThroughViewport(Vector3 viewport) const;
    Ray RayThroughPixel(Vector3 pixel) const;

    // The six planes bounding what the camera sees, in world space, unit
    // normals pointing inwards: left, right, bottom, top, near, far.
    std::array<Plane, 6> FrustumPlanes() const;
    // Whether a world point, or any part of a sphere, lies in the view volume.
    bool Sees(Vector3 world) const;
    bool SeesSphere(Vector3 center, float radius) const;
    // Whether any part of a world box does (a box-against-planes test).
    bool SeesBox(const Bounds& box) const;

    // WorldToPixel over many points with the matrices computed once;
    // `out` must hold `count` points.
    void WorldToPixelMany(const Vector3* world, Vector3* out, std::size_t count) const;

    // Draws (headless: records) one pass into the target or the screen (see
    // above); a target is allocated by it.
    void Render();
    // Whether this camera's pass is under way.
    bool rendering() const { return _rendering; }
    // Hooks run at the start of every camera's pass; an exception from one
    // is logged and contained. Ids are never 0.
    using HookId = std::uint64_t;
    static HookId AddAboutToDrawHook(std::function<void(Camera&)> hook);
    static void RemoveAboutToDrawHook(HookId id);
    static void ClearHooks();
    // Every enabled camera's pass, in drawing order.
    static void RenderAll();
    // The passes recorded, oldest first: the frame driver's pass of every
    // enabled camera at the end of each frame, and every Render call. The
    // last kRenderLogLimit are kept.
    static const std::deque<RenderRecord>& Renders();
    // Every pass drawn since the start (or the last ClearRenders), kept or not.
    static std::int64_t RenderTotal();
    static void ClearRenders();
    static constexpr std::size_t kRenderLogLimit = 4096;

    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Settings {
        Projection projection = Projection::Perspective;
        float fieldOfView = 60.0f;
        float orthoHalfHeight = 5.0f;
        float nearPlane = 0.3f;
        float farPlane = 1000.0f;
        Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};
        float fixedAspect = 0.0f;  // 0: from the pixel area
        std::int32_t cullMask = -1;
        ClearMode clearMode = ClearMode::Sky;
        Color backdrop{0.19f, 0.30f, 0.47f, 0.0f};
        bool hdr = false;
        float drawOrder = 0.0f;
        std::shared_ptr<RenderTarget> target;
        DepthPicture depthPicture = DepthPicture::None;
        LightingPath lightingPath = LightingPath::Default;
        bool viewOverride = false;
        bool projectionOverride = false;
        Matrix4x4 view;
        Matrix4x4 projectionMatrix;
    };
    // The view-space point at viewport (x, y) and distance z.
    Vector3 ViewportToView(Vector3 viewport) const;

    void NotifyAboutToDraw();
    void NotifyRenderersSeen();
    void DrawScene(RenderTarget* into);
    void RunImageEffects();

    Settings _s;
    std::uint64_t _enableOrder = 0;
    bool _rendering = false;
};

}  // namespace citadel::engine
