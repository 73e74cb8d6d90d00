#include "platform/engine/KeptObjects.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_RenderTarget(lua::LuaState& state) {
    using namespace citadel::lua;
    // Targets made here are held by the engine until destroyed.
    auto make = [](int width, int height, int depthBits) {
        return KeptObjects::Keep(std::make_shared<RenderTarget>(width, height, depthBits));
    };
    Namespace(state, "")
        .Class<RenderTarget, Texture>("RenderTarget")
        .Enum<TargetFormat>("Format", {{"Rgba8", TargetFormat::Rgba8},
                                       {"RgbaHalf", TargetFormat::RgbaHalf},
                                       {"Depth", TargetFormat::Depth}})
        .Function("New", make)
        .Function("New", [make](int width, int height) { return make(width, height, 24); })
        .Property("depthBits", &RenderTarget::depthBits)
        .Property("format", &RenderTarget::format)
        .Property("isAllocated", &RenderTarget::isAllocated)
        .Method("Allocate", &RenderTarget::Allocate)
        .Method("Free", &RenderTarget::Free)
        .StaticProperty("active", &RenderTarget::Active, &RenderTarget::SetActive);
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
