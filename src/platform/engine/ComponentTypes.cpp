#include "platform/engine/ComponentTypes.h"

#include "platform/engine/AudioSource.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PostEffectLayer.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"

namespace citadel::engine {
namespace {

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

void ReadPostEffectLayer(PostEffectLayer& p, const PrefabFields& f) {
    if (GameObject* trigger = f.Reference("trigger")) p.SetTrigger(trigger->transform());
    SetIfPresent(p, f.Integer("volumeMask"), &PostEffectLayer::SetVolumeMask);
    if (const auto name = f.Text("resources")) p.Init(nullptr, *name);
}

void ReadBoxCollider(BoxCollider& b, const PrefabFields& f) {
    if (const auto center = f.Vec3("center")) b.center = *center;
    if (const auto size = f.Vec3("size")) b.size = *size;
}

template <class T>
void RegisterRenderer(const char* name) {
    GameObject::RegisterComponentType<T>(name);
    Prefab::RegisterFields<T>(name, [](T& r, const PrefabFields& f) {
        SetIfPresent(r, f.Integer("sortingOrder"), &Renderer::SetSortingOrder);
    });
}

}  // namespace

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
    RegisterRenderer<ParticleSystemRenderer>("ParticleSystemRenderer");
    GameObject::RegisterComponentType<ParticleSystem>("ParticleSystem");
    Prefab::RegisterFields<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const PrefabFields& f) {
        if (f.Boolean("playing").value_or(false)) p.Play();
    });
    GameObject::RegisterComponentType<Animator>("Animator");
    Prefab::RegisterFields<Animator>("Animator", [](Animator& a, const PrefabFields& f) {
        SetIfPresent(a, f.Number("speed"), &Animator::SetSpeed);
    });
}

}  // namespace citadel::engine
