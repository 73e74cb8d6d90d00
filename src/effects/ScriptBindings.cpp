#include "effects/ScriptBindings.h"

#include "effects/CameraImageEffects.h"
#include "effects/EffectRenderOrder.h"
#include "effects/FlatMirror.h"
#include "effects/ParticleClipping.h"
#include "effects/ScreenEffect.h"
#include "effects/SimpleShadowProjector.h"
#include "effects/SmallAnimations.h"
#include "effects/SmallEffects.h"
#include "effects/TrajectoryCurve.h"
#include "effects/detail/Bindings.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"
#include "ui/CrossTypes.h"
#include "ui/UIUtil.h"

namespace citadel::effects {

namespace {

void RegisterComponentTypes() {
    using engine::GameObject;
    GameObject::RegisterComponentType<FlatMirror>("FlatMirror");
    GameObject::RegisterComponentType<ParticleSystemClipperAdd>("ParticleSystemClipperAdd");
    GameObject::RegisterComponentType<ParticleSystemClipperTwo>("ParticleSystemClipperTwo");
    GameObject::RegisterComponentType<EffectRenderOrder>("EffectRenderOrder");
    GameObject::RegisterComponentType<Core::ScreenEffect>("ScreenEffect");
    GameObject::RegisterComponentType<SceneGray>("SceneGray");
    GameObject::RegisterComponentType<SimpleShadowProjector>("SimpleShadowProjector");
    GameObject::RegisterComponentType<EffectUIDepth>("EffectUIDepth");
    GameObject::RegisterComponentType<EffectUIDepthAnchor>("EffectUIDepthAnchor");
    GameObject::RegisterComponentType<ParticlesSize>("ParticlesSize");
    GameObject::RegisterComponentType<UvAnimation>("UvAnimation");
    GameObject::RegisterComponentType<UvRoll>("UvRoll");
    GameObject::RegisterComponentType<EffectRotateSelf>("EffectRotateSelf");
    GameObject::RegisterComponentType<Delay>("Delay");
    GameObject::RegisterComponentType<CustomShadow>("CustomShadow");
    GameObject::RegisterComponentType<CameraEffect>("CameraEffect");
    GameObject::RegisterComponentType<ui_wuqidandao_001>("ui_wuqidandao_001");
    GameObject::RegisterComponentType<AniTranPosY>("AniTranPosY");
    GameObject::RegisterComponentType<BloomEffect>("BloomEffect");
    GameObject::RegisterComponentType<BottleSet>("BottleSet");
}

}  // namespace

void RegisterEffectsBindings() {
    using citadel::lua::LuaBindings;
    using Core::Utilities::CrossType;
    RegisterComponentTypes();
    Core::Utilities::CrossTypes::Fill("ParticleSystemClipperTwo",
                                      CrossType::Of<ParticleSystemClipperTwo>("ParticleSystemClipperTwo"));
    Core::Utilities::UIUtil::SetEffectAnchor(
        [](engine::GameObject& go, int offset) { EffectUIDepthAnchor::AddAnchor(go, offset); });
    LuaBindings::Add("Core.ScreenEffect", &Core::Bind_ScreenEffect);
    LuaBindings::Add("SimpleShadowProjector", &Bind_SimpleShadowProjector);
    LuaBindings::Add("BottleSet", &Bind_BottleSet);
    LuaBindings::Add("AboutVFXGhostItem", &Bind_AboutVFXGhostItem);
    LuaBindings::Add("EffectUIDepthAnchor", &Bind_EffectUIDepthAnchor);
    LuaBindings::Add("ParticleSystemClipperTwo", &Bind_ParticleSystemClipperTwo);
}

}  // namespace citadel::effects
