/*
 * Exposes the post effect layer component to Lua: scripts can choose its trigger transform and
 * volume mask, but can only read whether it is initialised and the name of its resources, so setup
 * has to happen from C++.
 */
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Transform.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_PostEffectLayer(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<PostEffectLayer, Component>("PostEffectLayer")
        .Property("isInitialised", &PostEffectLayer::isInitialised)
        .Property("resourcesName", [](const PostEffectLayer& self) { return self.resourcesName(); })
        .Property("trigger", &PostEffectLayer::trigger, &PostEffectLayer::SetTrigger)
        .Property("volumeMask", &PostEffectLayer::volumeMask, &PostEffectLayer::SetVolumeMask);
}

}  // namespace citadel::engine
