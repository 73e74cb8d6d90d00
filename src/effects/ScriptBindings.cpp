/*
 * Enters the effect components in the registries through which the UI utilities and Lua reach
 * them, all in one function that keeps no state of its own.
 */
#include "effects/ScriptBindings.h"

#include "effects/ParticleClipping.h"
#include "effects/SmallEffects.h"
#include "effects/detail/Bindings.h"
#include "effects/detail/EffectTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/CrossTypes.h"
#include "ui/UIUtil.h"

namespace citadel::effects {

void RegisterEffectsBindings() {
    using citadel::lua::LuaBindings;
    using Core::Utilities::CrossType;
    RegisterEffectTypes();
    Core::Utilities::CrossTypes::Fill("ParticleSystemClipperTwo",
                                      CrossType::Of<ParticleSystemClipperTwo>("ParticleSystemClipperTwo"));
    // The lambda captures nothing, so it stays valid however long UIUtil holds it.
    Core::Utilities::UIUtil::SetEffectAnchor(
        [](engine::GameObject& go, int offset) { EffectUIDepthAnchor::AddAnchor(go, offset); });
    // Each name is paired with the function that does the binding; only the function's address is
    // handed over here, and none is called.
    LuaBindings::Add("Core.ScreenEffect", &Core::Bind_ScreenEffect);
    LuaBindings::Add("SimpleShadowProjector", &Bind_SimpleShadowProjector);
    LuaBindings::Add("BottleSet", &Bind_BottleSet);
    LuaBindings::Add("AboutVFXGhostItem", &Bind_AboutVFXGhostItem);
    LuaBindings::Add("EffectUIDepthAnchor", &Bind_EffectUIDepthAnchor);
    LuaBindings::Add("ParticleSystemClipperTwo", &Bind_ParticleSystemClipperTwo);
}

}  // namespace citadel::effects
