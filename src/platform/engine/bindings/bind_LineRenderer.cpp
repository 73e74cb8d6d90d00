/*
 * Binds the line and trail renderers, which share width and colour properties through one template
 * and then add their own. The template works on any type with a look() accessor, so a new shared
 * property needs to be written only once. Lines take their points from scripts, whereas trails let
 * scripts read or clear points but not set them.
 */
#include "platform/engine/LineRenderer.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Both strips show the same look fields to scripts.
template <class T>
lua::ClassBuilder<T>& BindLook(lua::ClassBuilder<T>&& c) {
    // The builder is a temporary made by the caller, and this returns a reference to it. It lives
    // until the end of the caller's full statement, so the chain must continue there and the
    // reference must not be stored. Each setter writes one member of look() in place and leaves
    // the others alone.
    return c
        .Property("startWidth", [](const T& self) { return self.look().startWidth; },
                  [](T& self, float w) { self.look().startWidth = w; })
        .Property("endWidth", [](const T& self) { return self.look().endWidth; },
                  [](T& self, float w) { self.look().endWidth = w; })
        .Property("widthMultiplier", [](const T& self) { return self.look().widthMultiplier; },
                  [](T& self, float w) { self.look().widthMultiplier = w; })
        .Property("startColor", [](const T& self) { return self.look().startColor; },
                  [](T& self, Color color) { self.look().startColor = color; })
        .Property("endColor", [](const T& self) { return self.look().endColor; },
                  [](T& self, Color color) { self.look().endColor = color; });
}

}  // namespace

void Bind_LineRenderer(lua::LuaState& state) {
    using namespace citadel::lua;
    // SetPositions takes the whole list by value and moves it into the renderer.
    BindLook(Namespace(state, "").Class<LineRenderer, Renderer>("LineRenderer"))
        .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::SetPositionCount)
        .Method("SetPosition", &LineRenderer::SetPosition)
        .Method("GetPosition", &LineRenderer::GetPosition)
        .Method("SetPositions", [](LineRenderer& self, std::vector<Vector3> points) { self.SetPositions(std::move(points)); })
        .Method("GetPositions", [](const LineRenderer& self) { return self.positions(); })
        .Property("useWorldSpace", &LineRenderer::useWorldSpace, &LineRenderer::SetUseWorldSpace)
        .Property("loop", &LineRenderer::loop, &LineRenderer::SetLoop);
    // Here positionCount has no setter, unlike the line's.
    BindLook(Namespace(state, "").Class<TrailRenderer, Renderer>("TrailRenderer"))
        .Property("time", &TrailRenderer::time, &TrailRenderer::SetTime)
        .Property("minVertexDistance", &TrailRenderer::minVertexDistance, &TrailRenderer::SetMinVertexDistance)
        .Property("emitting", &TrailRenderer::emitting, &TrailRenderer::SetEmitting)
        .Property("positionCount", &TrailRenderer::positionCount)
        .Method("GetPosition", &TrailRenderer::GetPosition)
        .Method("GetPositions", &TrailRenderer::positions)
        .Method("Clear", &TrailRenderer::Clear);
}

}  // namespace citadel::engine
