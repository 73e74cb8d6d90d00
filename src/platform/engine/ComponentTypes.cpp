/*
 * Connects component type names to C++ types and to functions that read prefab fields into a new
 * component. RegisterEngineComponentTypes makes two kinds of entry under the same name: one with
 * GameObject for the type, and one with Prefab for its field reader, where the type has one. Each
 * reader takes the component and a PrefabFields, asks for fields by name and passes what it finds
 * to setters or straight into settings structs. Renderer types go through a shared helper, so the
 * common renderer fields are read before a type's own.
 */
#include "platform/engine/ComponentTypes.h"

#include <optional>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Projector.h"
#include "platform/engine/SkyBox.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"

namespace citadel::engine {
namespace {

// The field names and choice words here are the prefab format, so renaming one changes which
// prefabs are understood. Projection and clear mode are written as words and mapped to enum values
// by the tables below.
void ReadCamera(Camera& c, const PrefabFields& f) {
    SetIfPresent(c, f.Choice<Projection>("projection", {{"perspective", Projection::Perspective},
                                                 {"orthographic", Projection::Orthographic}}),
          &Camera::SetProjection);
    SetIfPresent(c, f.Number("fieldOfView"), &Camera::SetFieldOfView);
    SetIfPresent(c, f.Number("orthoHalfHeight"), &Camera::SetOrthoHalfHeight);
    SetIfPresent(c, f.Number("nearPlane"), &Camera::SetNearPlane);
    SetIfPresent(c, f.Number("farPlane"), &Camera::SetFarPlane);
    SetIfPresent(c, f.Area("viewport"), &Camera::SetViewport);
    SetIfPresent(c, f.Integer("cullMask"), &Camera::SetCullMask);
    SetIfPresent(c, f.Choice<ClearMode>("clearMode", {{"sky", ClearMode::Sky},
                                               {"solidColor", ClearMode::SolidColor},
                                               {"depthOnly", ClearMode::DepthOnly},
                                               {"nothing", ClearMode::Nothing}}),
          &Camera::SetClearMode);
    SetIfPresent(c, f.Colour("backdrop"), &Camera::SetBackdrop);
    SetIfPresent(c, f.Boolean("hdr"), &Camera::SetHdr);
    SetIfPresent(c, f.Number("drawOrder"), &Camera::SetDrawOrder);
}

// The trigger is written as a reference to an object, but the layer wants its transform, so the
// reference is followed only when it is not null. Init runs last, after trigger and mask are set,
// and only when "resources" is given.
void ReadPostEffectLayer(PostEffectLayer& p, const PrefabFields& f) {
    if (GameObject* trigger = f.Reference("trigger")) p.SetTrigger(trigger->transform());
    SetIfPresent(p, f.Integer("volumeMask"), &PostEffectLayer::SetVolumeMask);
    if (const auto name = f.Text("resources")) p.Init(nullptr, *name);
}

// An absent field leaves the collider's own value in place, so a prefab may give a size without a
// center.
void ReadBoxCollider(BoxCollider& b, const PrefabFields& f) {
    if (const auto center = f.Vec3("center")) b.center = *center;
    if (const auto size = f.Vec3("size")) b.size = *size;
}

// Fields common to all renderers. RegisterRenderer calls this for each type it registers, so a
// field added here becomes available to mesh, particle, line and trail renderers alike.
void ReadRenderer(Renderer& r, const PrefabFields& f) {
    SetIfPresent(r, f.Integer("sortingOrder"), &Renderer::SetSortingOrder);
    SetIfPresent(r, f.Boolean("receivesShadows"), &Renderer::SetReceivesShadows);
    SetIfPresent(r, f.Choice<ShadowCasting>("shadowCasting", {{"off", ShadowCasting::Off},
                                                              {"on", ShadowCasting::On},
                                                              {"twoSided", ShadowCasting::TwoSided},
                                                              {"shadowsOnly", ShadowCasting::ShadowsOnly}}),
                 &Renderer::SetShadowCasting);
}

// Registers a renderer type and its reader under one name. readOwn may be null, as for
// MeshRenderer, and then only the shared fields are read.
template <class T>
void RegisterRenderer(const char* name, void (*readOwn)(T&, const PrefabFields&) = nullptr) {
    GameObject::RegisterComponentType<T>(name);
    // readOwn is captured by value because the parameter is gone once this function returns, while
    // the reader is kept for later use. The shared fields come first, so a type's own reader has
    // the last word on any setting both touch.
    Prefab::RegisterFields<T>(name, [readOwn](T& r, const PrefabFields& f) {
        ReadRenderer(r, f);
        if (readOwn) readOwn(r, f);
    });
}

// Width and colour settings shared by lines and trails. The look is taken by reference, so the
// assignments change the renderer's own settings and need no setter afterwards.
void ReadLook(StripLook& look, const PrefabFields& f) {
    AssignIfSet(look.startWidth, f.Number("startWidth"));
    AssignIfSet(look.endWidth, f.Number("endWidth"));
    AssignIfSet(look.widthMultiplier, f.Number("widthMultiplier"));
    AssignIfSet(look.startColor, f.Colour("startColor"));
    AssignIfSet(look.endColor, f.Colour("endColor"));
}

void ReadLineRenderer(LineRenderer& l, const PrefabFields& f) {
    ReadLook(l.look(), f);
    SetIfPresent(l, f.Boolean("useWorldSpace"), &LineRenderer::SetUseWorldSpace);
    SetIfPresent(l, f.Boolean("loop"), &LineRenderer::SetLoop);
}

void ReadTrailRenderer(TrailRenderer& t, const PrefabFields& f) {
    ReadLook(t.look(), f);
    SetIfPresent(t, f.Number("time"), &TrailRenderer::SetTime);
    SetIfPresent(t, f.Number("minVertexDistance"), &TrailRenderer::SetMinVertexDistance);
    SetIfPresent(t, f.Boolean("emitting"), &TrailRenderer::SetEmitting);
}

void ReadParticleSystem(ParticleSystem& p, const PrefabFields& f) {
    // Must stay a reference: with a copy, the assignments below would never reach the particle
    // system.
    ParticleMain& m = p.main();
    AssignIfSet(m.duration, f.Number("duration"));
    AssignIfSet(m.looping, f.Boolean("looping"));
    AssignIfSet(m.startDelay, f.Number("startDelay"));
    AssignIfSet(m.startLifetime, f.Number("startLifetime"));
    AssignIfSet(m.startSpeed, f.Number("startSpeed"));
    AssignIfSet(m.startSize, f.Number("startSize"));
    AssignIfSet(m.startRotation, f.Number("startRotation"));
    AssignIfSet(m.startColor, f.Colour("startColor"));
    AssignIfSet(m.gravityModifier, f.Number("gravityModifier"));
    AssignIfSet(m.playbackSpeed, f.Number("playbackSpeed"));
    AssignIfSet(m.autoPlay, f.Boolean("autoPlay"));
    AssignIfSet(m.particleLimit, f.Integer("particleLimit"));
    // The prefab's fields are flat although the settings are nested: "emission" is the on/off flag
    // and "rateOverTime" its rate, both stored in the emission settings.
    AssignIfSet(p.emission().enabled, f.Boolean("emission"));
    AssignIfSet(p.emission().rateOverTime, f.Number("rateOverTime"));
    // Kept last so that playback begins with every setting above already in place. Absent and
    // false mean the same here: neither starts nor stops anything. This differs from "autoPlay",
    // which only stores a flag.
    if (f.Boolean("playing").value_or(false)) p.Play(false);
}

// Unlike a camera, which takes a "projection" word, a projector chooses its projection with the
// boolean "orthographic".
void ReadProjector(Projector& p, const PrefabFields& f) {
    SetIfPresent(p, f.Boolean("orthographic"), &Projector::SetOrthographic);
    SetIfPresent(p, f.Number("fieldOfView"), &Projector::SetFieldOfView);
    SetIfPresent(p, f.Number("orthoHalfHeight"), &Projector::SetOrthoHalfHeight);
    SetIfPresent(p, f.Number("aspect"), &Projector::SetAspect);
    SetIfPresent(p, f.Number("nearPlane"), &Projector::SetNearPlane);
    SetIfPresent(p, f.Number("farPlane"), &Projector::SetFarPlane);
    SetIfPresent(p, f.Integer("ignoreLayers"), &Projector::SetIgnoreLayers);
}

}  // namespace

// A new type needs its component registration here and, if prefabs are to set its fields, a reader
// under the same name. SkyBox and FlareLayer have no reader, so they are registered by name alone.
void RegisterEngineComponentTypes() {
    GameObject::RegisterComponentType<AudioSource>("AudioSource");
    Prefab::RegisterFields<AudioSource>("AudioSource", [](AudioSource& a, const PrefabFields& f) {
        SetIfPresent(a, f.Number("volume"), &AudioSource::SetVolume);
    });
    GameObject::RegisterComponentType<Camera>("Camera");
    Prefab::RegisterFields<Camera>("Camera", &ReadCamera);
    GameObject::RegisterComponentType<PostEffectLayer>("PostEffectLayer");
    Prefab::RegisterFields<PostEffectLayer>("PostEffectLayer", &ReadPostEffectLayer);
    GameObject::RegisterComponentType<BoxCollider>("BoxCollider");
    Prefab::RegisterFields<BoxCollider>("BoxCollider", &ReadBoxCollider);
    RegisterRenderer<MeshRenderer>("MeshRenderer");
    RegisterRenderer<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    // The particle renderer is a component type apart from ParticleSystem, so sorting and shadow
    // fields belong to this entry and emission fields to the other.
    RegisterRenderer<ParticleSystemRenderer>("ParticleSystemRenderer");
    RegisterRenderer<LineRenderer>("LineRenderer", &ReadLineRenderer);
    RegisterRenderer<TrailRenderer>("TrailRenderer", &ReadTrailRenderer);
    GameObject::RegisterComponentType<Projector>("Projector");
    Prefab::RegisterFields<Projector>("Projector", &ReadProjector);
    GameObject::RegisterComponentType<SkyBox>("SkyBox");
    GameObject::RegisterComponentType<FlareLayer>("FlareLayer");
    GameObject::RegisterComponentType<ParticleSystem>("ParticleSystem");
    Prefab::RegisterFields<ParticleSystem>("ParticleSystem", &ReadParticleSystem);
    GameObject::RegisterComponentType<Animator>("Animator");
    Prefab::RegisterFields<Animator>("Animator", [](Animator& a, const PrefabFields& f) {
        SetIfPresent(a, f.Number("speed"), &Animator::SetSpeed);
    });
}

}  // namespace citadel::engine
