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
using engine::AssignIfSet;
using engine::PrefabFields;

// Prefab references name whole objects while the components hold transforms; a null object gives
// an empty handle.
engine::Handle<engine::Transform> TransformOf(GameObject* go) {
    return engine::Handle<engine::Transform>(go ? go->transform() : nullptr);
}

// Callers spell out T, since it cannot be deduced from a lambda or function passed as a
// std::function. Without a reader only the type name is registered, and no prefab fields are.
template <class T>
void Register(const char* name, std::function<void(T&, const PrefabFields&)> read = {}) {
    GameObject::RegisterComponentType<T>(name);
    if (read) engine::Prefab::RegisterFields<T>(name, std::move(read));
}

void ReadTrajectory(ui_wuqidandao_001& c, const PrefabFields& f) {
    // A missing reference leaves the handle as it was; assigning TransformOf(nullptr) would empty
    // it.
    if (GameObject* start = f.Reference("startPoint")) c.startPoint = TransformOf(start);
    if (GameObject* end = f.Reference("endPoint")) c.endPoint = TransformOf(end);
    AssignIfSet(c.curvature, f.Number("curvature"));
    AssignIfSet(c.resolution, f.Integer("resolution"));
}

// mirrorCamera is not among these fields, and FlatMirror::CanReflect refuses a pass until it is
// set, so a mirror needs it assigned by other means.
void ReadMirror(FlatMirror& m, const PrefabFields& f) {
    AssignIfSet(m.m_DisablePixelLights, f.Boolean("m_DisablePixelLights"));
    AssignIfSet(m.m_TextureSize, f.Integer("m_TextureSize"));
    AssignIfSet(m.m_ClipPlaneOffset, f.Number("m_ClipPlaneOffset"));
    // A bit mask with one bit per layer, not a layer number: 5 (binary 101) selects layers 0 and
    // 2.
    AssignIfSet(m.m_ReflectLayers, f.Integer("m_ReflectLayers"));
}

void ReadRotateSelf(EffectRotateSelf& r, const PrefabFields& f) {
    AssignIfSet(r.rotationSpeedX, f.Number("rotationSpeedX"));
    AssignIfSet(r.rotationSpeedY, f.Number("rotationSpeedY"));
    AssignIfSet(r.rotationSpeedZ, f.Number("rotationSpeedZ"));
}

// One reader for both UvAnimation and UvRoll; a type fits if it has xspeed and yspeed members that
// take the numbers.
template <class T>
void ReadUv(T& u, const PrefabFields& f) {
    AssignIfSet(u.xspeed, f.Number("xspeed"));
    AssignIfSet(u.yspeed, f.Number("yspeed"));
}

void ReadBobbing(AniTranPosY& a, const PrefabFields& f) {
    AssignIfSet(a.Distance, f.Number("Distance"));
    AssignIfSet(a.RandValue, f.Number("RandValue"));
    AssignIfSet(a.Freq, f.Number("Freq"));
}

// downSample is stored unchecked, as BloomEffect clamps it to 0..30 when drawing. The shader name
// must arrive before material() first succeeds, because the material built then is kept and later
// names are ignored.
void ReadBloom(BloomEffect& b, const PrefabFields& f) {
    AssignIfSet(b.downSample, f.Integer("downSample"));
    AssignIfSet(b.samplerScale, f.Number("samplerScale"));
    AssignIfSet(b.colorThreshold, f.Colour("colorThreshold"));
    AssignIfSet(b.bloomColor, f.Colour("bloomColor"));
    AssignIfSet(b.bloomFactor, f.Number("bloomFactor"));
    AssignIfSet(b.shader, f.Text("shader"));
}

// The shader name has to be set before CameraEffect::OnEnable, which builds the material from it
// and disables the component when it cannot.
void ReadWave(CameraEffect& c, const PrefabFields& f) {
    AssignIfSet(c.shader, f.Text("shader"));
    AssignIfSet(c.distanceFactor, f.Number("distanceFactor"));
    AssignIfSet(c.timeFactor, f.Number("timeFactor"));
    AssignIfSet(c.totalFactor, f.Number("totalFactor"));
    AssignIfSet(c.waveWidth, f.Number("waveWidth"));
    AssignIfSet(c.waveSpeed, f.Number("waveSpeed"));
}

}  // namespace

// The strings are the names by which prefabs refer to these types, so they must stay as they are
// even when a C++ class is renamed, or existing content no longer matches.
void RegisterEffectTypes() {
    Register<FlatMirror>("FlatMirror", ReadMirror);
    Register<ParticleSystemClipperAdd>("ParticleSystemClipperAdd");
    Register<ParticleSystemClipperTwo>("ParticleSystemClipperTwo");
    Register<EffectRenderOrder>("EffectRenderOrder");
    Register<Core::ScreenEffect>("ScreenEffect");
    // Out-of-range amounts are accepted here: SceneGray clamps to 0..1, so 1.5 draws as 1. Its
    // material is not read from the prefab, and without one the picture is not greyed.
    Register<SceneGray>("SceneGray", [](SceneGray& g, const PrefabFields& f) {
        AssignIfSet(g.grayScaleAmount, f.Number("grayScaleAmount"));
    });
    Register<SimpleShadowProjector>("SimpleShadowProjector", [](SimpleShadowProjector& s, const PrefabFields& f) {
        // As in ReadTrajectory, an absent target keeps the current handle.
        if (GameObject* target = f.Reference("trfTarget")) s.trfTarget = TransformOf(target);
        AssignIfSet(s.projectorWidth, f.Integer("projectorWidth"));
        AssignIfSet(s.projectorHeight, f.Integer("projectorHeight"));
        AssignIfSet(s.offsetPos, f.Vec3("offsetPos"));
    });
    Register<EffectUIDepth>("EffectUIDepth", [](EffectUIDepth& d, const PrefabFields& f) {
        AssignIfSet(d.sortingOrder, f.Integer("sortingOrder"));
        AssignIfSet(d.renderQueue, f.Integer("renderQueue"));
    });
    Register<EffectUIDepthAnchor>("EffectUIDepthAnchor", [](EffectUIDepthAnchor& a, const PrefabFields& f) {
        AssignIfSet(a.offset, f.Integer("offset"));
    });
    Register<ParticlesSize>("ParticlesSize", [](ParticlesSize& p, const PrefabFields& f) {
        AssignIfSet(p.particleScale, f.Number("particleScale"));
    });
    Register<UvAnimation>("UvAnimation", ReadUv<UvAnimation>);
    Register<UvRoll>("UvRoll", ReadUv<UvRoll>);
    Register<EffectRotateSelf>("EffectRotateSelf", ReadRotateSelf);
    Register<Delay>("Delay", [](Delay& d, const PrefabFields& f) { AssignIfSet(d.delayTime, f.Number("delayTime")); });
    Register<CustomShadow>("CustomShadow", [](CustomShadow& c, const PrefabFields& f) {
        if (GameObject* light = f.Reference("lightSource")) c.lightSource = TransformOf(light);
        AssignIfSet(c.shadowCastersLayer, f.Integer("shadowCastersLayer"));
    });
    Register<CameraEffect>("CameraEffect", ReadWave);
    Register<ui_wuqidandao_001>("ui_wuqidandao_001", ReadTrajectory);
    Register<AniTranPosY>("AniTranPosY", ReadBobbing);
    Register<BloomEffect>("BloomEffect", ReadBloom);
    Register<BottleSet>("BottleSet", [](BottleSet& b, const PrefabFields& f) { AssignIfSet(b.progress, f.Number("progress")); });
}

}  // namespace citadel::effects
