/*
 * Makes cameras and the rays used with them available to Lua. Scripts find cameras through
 * functions on the class, adjust an instance through properties, and convert points between
 * viewport, pixel and world space through methods. Rendering can be requested for one camera or
 * for all of them. The enums and the main tag live inside the Camera class, so scripts reach them
 * as members of Camera and not as globals.
 */
#include "platform/engine/Camera.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

// Component must already be declared in this state, because Camera names it as its base; Ray has
// no base and no such need.
void Bind_Camera(lua::LuaState& state) {
    using namespace citadel::lua;
    // Ray binds its two data members directly, without accessors, and offers no constructor to
    // scripts.
    Namespace(state, "")
        .Class<Ray>("Ray")
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint);
    // Properties given a single accessor, such as surfaceWidth, surfaceHeight and rendering, are
    // read-only. Setting aspect has a counterpart in ResetAspect, which is a method because it
    // takes no value. The target setter receives a shared pointer by value and moves it on, so the
    // camera is handed its own share of the render target. RenderCount converts the total to
    // double, the usual Lua number type, which holds whole numbers exactly up to 9007199254740992
    // (2 to the power 53).
    Namespace(state, "")
        .Class<Camera, Component>("Camera")
        .Function("Main", &Camera::Main)
        .Function("All", &Camera::All)
        .Constant("MainTag", std::string(Camera::kMainTag))
        .Enum<Projection>("Projection", {{"Perspective", Projection::Perspective},
                                         {"Orthographic", Projection::Orthographic}})
        .Enum<ClearMode>("ClearMode", {{"Sky", ClearMode::Sky},
                                       {"SolidColor", ClearMode::SolidColor},
                                       {"DepthOnly", ClearMode::DepthOnly},
                                       {"Nothing", ClearMode::Nothing}})
        .Enum<DepthPicture>("DepthPicture", {{"None", DepthPicture::None}, {"Depth", DepthPicture::Depth}})
        .Enum<LightingPath>("LightingPath", {{"Default", LightingPath::Default},
                                             {"VertexLit", LightingPath::VertexLit},
                                             {"Forward", LightingPath::Forward},
                                             {"Deferred", LightingPath::Deferred}})
        .Property("projection", &Camera::projection, &Camera::SetProjection)
        .Property("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
        .Property("orthoHalfHeight", &Camera::orthoHalfHeight, &Camera::SetOrthoHalfHeight)
        .Property("nearPlane", &Camera::nearPlane, &Camera::SetNearPlane)
        .Property("farPlane", &Camera::farPlane, &Camera::SetFarPlane)
        .Property("viewport", &Camera::viewport, &Camera::SetViewport)
        .Property("pixelArea", &Camera::pixelArea, &Camera::SetPixelArea)
        .Property("surfaceWidth", &Camera::surfaceWidth)
        .Property("surfaceHeight", &Camera::surfaceHeight)
        .Property("aspect", &Camera::aspect, &Camera::SetAspect)
        .Method("ResetAspect", &Camera::ResetAspect)
        .Property("cullMask", &Camera::cullMask, &Camera::SetCullMask)
        .Property("clearMode", &Camera::clearMode, &Camera::SetClearMode)
        .Property("backdrop", &Camera::backdrop, &Camera::SetBackdrop)
        .Property("hdr", &Camera::hdr, &Camera::SetHdr)
        .Property("drawOrder", &Camera::drawOrder, &Camera::SetDrawOrder)
        .Property("depthPicture", &Camera::depthPicture, &Camera::SetDepthPicture)
        .Property("lightingPath", &Camera::lightingPath, &Camera::SetLightingPath)
        .Property("rendering", &Camera::rendering)
        .Property("target", [](const Camera& self) { return self.target(); },
                  [](Camera& self, std::shared_ptr<RenderTarget> target) { self.SetTarget(std::move(target)); })
        .Method("WorldToViewport", &Camera::WorldToViewport)
        .Method("WorldToPixel", &Camera::WorldToPixel)
        .Method("ViewportToWorld", &Camera::ViewportToWorld)
        .Method("PixelToWorld", &Camera::PixelToWorld)
        .Method("ViewportToPixel", &Camera::ViewportToPixel)
        .Method("PixelToViewport", &Camera::PixelToViewport)
        .Method("RayThroughViewport", &Camera::RayThroughViewport)
        .Method("RayThroughPixel", &Camera::RayThroughPixel)
        .Method("Sees", &Camera::Sees)
        .Method("SeesSphere", &Camera::SeesSphere)
        .Method("Render", &Camera::Render)
        .Function("RenderAll", &Camera::RenderAll)
        .Function("RenderCount", [] { return static_cast<double>(Camera::RenderTotal()); });
}

}  // namespace citadel::engine
