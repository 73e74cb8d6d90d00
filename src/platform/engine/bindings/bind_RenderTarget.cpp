/*
 * Lets Lua create render targets, tune how they are sampled, choose the active one and borrow
 * temporary ones from a pool. Targets from New pass through KeptObjects::Keep, whereas pooled ones
 * come from Get and go back through Release. Sampling options look like separate properties to a
 * script but are stored together in one TargetSampling value, which the setters change through a
 * shared helper.
 */
#include "platform/engine/KeptObjects.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// Changes one sampling option without disturbing the others. It copies the current settings, lets
// the callback edit the copy, then hands the whole set back. Setting anisoLevel to 4, for example,
// resubmits filter, mipMaps and linearColour just as they were.
template <class F>
void Sample(RenderTarget& target, F change) {
    TargetSampling sampling = target.sampling();
    change(sampling);
    // Needed because the callback edited only a local copy; without this call the change would be
    // lost.
    target.SetSampling(sampling);
}

}  // namespace

void Bind_RenderTarget(lua::LuaState& state) {
    using namespace citadel::lua;
    // Targets made here are held by the engine until destroyed.
    auto make = [](int width, int height, int depthBits) {
        return KeptObjects::Keep(std::make_shared<RenderTarget>(width, height, depthBits));
    };
    // New without a depth argument asks for 24 depth bits, so New(256, 128) becomes make(256, 128,
    // 24). The lambda captures make by copy because the binding outlives this function's locals.
    Namespace(state, "")
        .Class<RenderTarget, Texture>("RenderTarget")
        .Enum<TargetFormat>("Format", {{"Rgba8", TargetFormat::Rgba8},
                                       {"RgbaHalf", TargetFormat::RgbaHalf},
                                       {"Depth", TargetFormat::Depth},
                                       {"Argb4444", TargetFormat::Argb4444},
                                       {"Argb1555", TargetFormat::Argb1555},
                                       {"Rgb565", TargetFormat::Rgb565}})
        .Enum<TextureFilter>("Filter", {{"Point", TextureFilter::Point},
                                        {"Bilinear", TextureFilter::Bilinear},
                                        {"Trilinear", TextureFilter::Trilinear}})
        .Function("SupportsFormat", &RenderTarget::SupportsFormat)
        .Function("New", make)
        .Function("New", [make](int width, int height) { return make(width, height, 24); })
        .Property("depthBits", &RenderTarget::depthBits)
        .Property("format", &RenderTarget::format)
        .Property("isAllocated", &RenderTarget::isAllocated)
        .Method("Allocate", &RenderTarget::Allocate)
        .Method("Free", &RenderTarget::Free)
        .Property("filter", [](const RenderTarget& self) { return self.sampling().filter; },
                  [](RenderTarget& self, TextureFilter f) { Sample(self, [f](TargetSampling& s) { s.filter = f; }); })
        .Property("anisoLevel", [](const RenderTarget& self) { return self.sampling().anisoLevel; },
                  [](RenderTarget& self, int n) { Sample(self, [n](TargetSampling& s) { s.anisoLevel = n; }); })
        .Property("mipMaps", [](const RenderTarget& self) { return self.sampling().mipMaps; },
                  [](RenderTarget& self, bool on) { Sample(self, [on](TargetSampling& s) { s.mipMaps = on; }); })
        .Property("linearColour", [](const RenderTarget& self) { return self.sampling().linearColour; },
                  [](RenderTarget& self, bool on) { Sample(self, [on](TargetSampling& s) { s.linearColour = on; }); })
        .StaticProperty("active", &RenderTarget::Active, &RenderTarget::SetActive);
    // The shorter Get forms are separate lambdas so that C++ fills in the omitted arguments from
    // the pool's declared defaults. Size and LentCount are narrowed to int before they reach Lua.
    Namespace(state, "")
        .Class<RenderTargetPool>("RenderTargetPool")
        .Function("Get", &RenderTargetPool::Get)
        .Function("Get", [](int width, int height, int depthBits) { return RenderTargetPool::Get(width, height, depthBits); })
        .Function("Get", [](int width, int height) { return RenderTargetPool::Get(width, height); })
        .Function("Release", &RenderTargetPool::Release)
        .Function("Size", [] { return static_cast<int>(RenderTargetPool::size()); })
        .Function("LentCount", [] { return static_cast<int>(RenderTargetPool::lentCount()); });
}

}  // namespace citadel::engine
