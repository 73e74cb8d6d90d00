// The effect components by type name, and the fields content authors set on
// templates, as prefabs describe them.
#include "effects/CameraImageEffects.h"
#include "effects/EffectRenderOrder.h"
#include "effects/FlatMirror.h"
#include "effects/ParticleClipping.h"
#include "effects/ScreenEffect.h"
#include "effects/SimpleShadowProjector.h"
#include "effects/SmallAnimations.h"
#include "effects/SmallEffects.h"
#include "effects/TrajectoryCurve.h"
#include "effects/detail/EffectTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"

namespace citadel::effects {

namespace {

using engine::GameObject;
using engine::PrefabFields;

template <class T, class V>
void Take(T& field, const std::optional<V>& value) {
    if (value) field = static_cast<T>(*value);
}

engine::Handle<engine::Transform> TransformOf(GameObject* go) {
    return engine::Handle<engine::Transform>(go ? go->transform() : nullptr);
}

template <class T>
void Register(const char* name, std::function<void(T&, const PrefabFields&)> read = {}) {
    GameObject::RegisterComponentType<T>(name);
    if (read) engine::Prefab::RegisterFields<T>(name, std::move(read));
}

void ReadTrajectory(ui_wuqidandao_001& c, const PrefabFields& f) {
    if (GameObject* start = f.Reference("startPoint")) c.startPoint = TransformOf(start);
    if (GameObject* end = f.Reference("endPoint")) c.endPoint = TransformOf(end);
    Take(c.curvature, f.Number("curvature"));
    Take(c.resolution, f.Integer("resolution"));
}

void ReadMirror(FlatMirror& m, const PrefabFields& f) {
    Take(m.m_DisablePixelLights, f.Boolean("m_DisablePixelLights"));
    Take(m.m_TextureSize, f.Integer("m_TextureSize"));
    Take(m.m_ClipPlaneOffset, f.Number("m_ClipPlaneOffset"));
    Take(m.m_ReflectLayers, f.Integer("m_ReflectLayers"));
}

void ReadRotateSelf(EffectRotateSelf& r, const PrefabFields& f) {
    Take(r.rotationSpeedX, f.Number("rotationSpeedX"));
    Take(r.rotationSpeedY, f.Number("rotationSpeedY"));
    Take(r.rotationSpeedZ, f.Number("rotationSpeedZ"));
}

template <class T>
void ReadUv(T& u, const PrefabFields& f) {
    Take(u.xspeed, f.Number("xspeed"));
    Take(u.yspeed, f.Number("yspeed"));
}

void ReadBobbing(AniTranPosY& a, const PrefabFields& f) {
    Take(a.Distance, f.Number("Distance"));
    Take(a.RandValue, f.Number("RandValue"));
    Take(a.Freq, f.Number("Freq"));
}

void ReadBloom(BloomEffect& b, const PrefabFields& f) {
    Take(b.downSample, f.Integer("downSample"));
    Take(b.samplerScale, f.Number("samplerScale"));
    Take(b.colorThreshold, f.Colour("colorThreshold"));
    Take(b.bloomColor, f.Colour("bloomColor"));
    Take(b.bloomFactor, f.Number("bloomFactor"));
    Take(b.shader, f.Text("shader"));
}

void ReadWave(CameraEffect& c, const PrefabFields& f) {
    Take(c.shader, f.Text("shader"));
    Take(c.distanceFactor, f.Number("distanceFactor"));
    Take(c.timeFactor, f.Number("timeFactor"));
    Take(c.totalFactor, f.Number("totalFactor"));
    Take(c.waveWidth, f.Number("waveWidth"));
    Take(c.waveSpeed, f.Number("waveSpeed"));
}

}  // namespace

void RegisterEffectTypes() {
    Register<FlatMirror>("FlatMirror", ReadMirror);
    Register<ParticleSystemClipperAdd>("ParticleSystemClipperAdd");
    Register<ParticleSystemClipperTwo>("ParticleSystemClipperTwo");
    Register<EffectRenderOrder>("EffectRenderOrder");
    Register<Core::ScreenEffect>("ScreenEffect");
    Register<SceneGray>("SceneGray", [](SceneGray& g, const PrefabFields& f) {
        Take(g.grayScaleAmount, f.Number("grayScaleAmount"));
    });
    Register<SimpleShadowProjector>("SimpleShadowProjector", [](SimpleShadowProjector& s, const PrefabFields& f) {
        if (GameObject* target = f.Reference("trfTarget")) s.trfTarget = TransformOf(target);
        Take(s.projectorWidth, f.Integer("projectorWidth"));
        Take(s.projectorHeight, f.Integer("projectorHeight"));
        Take(s.offsetPos, f.Vec3("offsetPos"));
    });
    Register<EffectUIDepth>("EffectUIDepth", [](EffectUIDepth& d, const PrefabFields& f) {
        Take(d.sortingOrder, f.Integer("sortingOrder"));
        Take(d.renderQueue, f.Integer("renderQueue"));
    });
    Register<EffectUIDepthAnchor>("EffectUIDepthAnchor", [](EffectUIDepthAnchor& a, const PrefabFields& f) {
        Take(a.offset, f.Integer("offset"));
    });
    Register<ParticlesSize>("ParticlesSize", [](ParticlesSize& p, const PrefabFields& f) {
        Take(p.particleScale, f.Number("particleScale"));
    });
    Register<UvAnimation>("UvAnimation", ReadUv<UvAnimation>);
    Register<UvRoll>("UvRoll", ReadUv<UvRoll>);
    Register<EffectRotateSelf>("EffectRotateSelf", ReadRotateSelf);
    Register<Delay>("Delay", [](Delay& d, const PrefabFields& f) { Take(d.delayTime, f.Number("delayTime")); });
    Register<CustomShadow>("CustomShadow", [](CustomShadow& c, const PrefabFields& f) {
        if (GameObject* light = f.Reference("lightSource")) c.lightSource = TransformOf(light);
        Take(c.shadowCastersLayer, f.Integer("shadowCastersLayer"));
    });
    Register<CameraEffect>("CameraEffect", ReadWave);
    Register<ui_wuqidandao_001>("ui_wuqidandao_001", ReadTrajectory);
    Register<AniTranPosY>("AniTranPosY", ReadBobbing);
    Register<BloomEffect>("BloomEffect", ReadBloom);
    Register<BottleSet>("BottleSet", [](BottleSet& b, const PrefabFields& f) { Take(b.progress, f.Number("progress")); });
}

}  // namespace citadel::effects
