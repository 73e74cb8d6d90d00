/*
 * Implements independent effect components that share no state: render order against the UI,
 * particle scaling, texture scrolling, rotation, delayed showing and a ray-cast shadow. Start
 * typically caches what a component needs, such as handles, recorded values or a speed, and Update
 * or LateUpdate then applies it frame by frame. Cached objects are held through handles and tested
 * before use, because they may go away in between. The clone methods copy authored settings and
 * leave those caches for the clone's own Start to build.
 */
#include "effects/SmallEffects.h"

#include <limits>

#include "platform/engine/Application.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Task.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIDrawCall.h"
#include "ui/UIUtil.h"

namespace citadel::effects {

using engine::GameObject;
using engine::Renderer;

// ---- EffectUIDepth ----

void EffectUIDepth::Start() { Core::Utilities::UIUtil::SetEffectOrder(gameObject(), sortingOrder, renderQueue); }

std::shared_ptr<engine::Component> EffectUIDepth::CopyForClone() const {
    return CopyAs<EffectUIDepth>([this](EffectUIDepth& copy) {
        copy.sortingOrder = sortingOrder;
        copy.renderQueue = renderQueue;
    });
}

// ---- EffectUIDepthAnchor ----

EffectUIDepthAnchor* EffectUIDepthAnchor::AddAnchor(GameObject& go, int offset) {
    // An existing anchor is reused and only gets the new offset, so repeated calls do not stack
    // several anchors that would set the same materials.
    auto* anchor = go.GetComponent<EffectUIDepthAnchor>();
    if (!anchor) anchor = go.AddComponent<EffectUIDepthAnchor>();
    if (anchor) anchor->offset = offset;
    return anchor;
}

// Caches the widget and the renderers. It runs from Start, and from Apply when that comes first,
// so renderers or parents that change later are not noticed.
void EffectUIDepthAnchor::FindTargets() {
    _widget = {};
    // The walk begins at the object itself, so a widget on the same object wins over one on a
    // parent.
    for (const engine::Transform* t = transform(); t; t = t->parent())
        if (auto* w = t->gameObject()->GetComponent<uikit::UIWidget>()) {
            _widget = engine::Handle<uikit::UIWidget>(w);
            break;
        }
    _renderers.clear();
    for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) _renderers.emplace_back(r);
    _found = true;
}

// Handles that no longer resolve are left out, so the result can be shorter than the cached list.
std::vector<Renderer*> EffectUIDepthAnchor::renderers() const {
    std::vector<Renderer*> out;
    for (const auto& h : _renderers)
        if (Renderer* r = h.Get()) out.push_back(r);
    return out;
}

void EffectUIDepthAnchor::OnEnable() { _applyNow = true; }

void EffectUIDepthAnchor::Start() { FindTargets(); }

void EffectUIDepthAnchor::Update() {
    const int rate = engine::Application::targetFrameRate();
    // A target rate of zero or less becomes 1, which also keeps the modulo below from dividing by
    // zero.
    const std::int64_t every = rate > 0 ? rate : 1;
    // At a target rate of 30 this applies on counts 0, 30, 60 and so on. Being enabled again
    // forces one extra pass without resetting the count.
    if (_applyNow || frameCount % every == 0) {
        _applyNow = false;
        Apply();
    }
    ++frameCount;
}

void EffectUIDepthAnchor::Apply() {
    // Apply is public and may run before Start, when nothing has been looked up yet.
    if (!_found) FindTargets();
    const uikit::UIWidget* widget = _widget.Get();
    const auto drawCall = widget ? widget->drawCall() : nullptr;
    // The draw call is asked for on every pass because its queue can change. With no widget or no
    // draw call and an offset of 1 the result is 3001.
    const int queue = (drawCall ? drawCall->renderQueue() : kQueueWithoutDrawCall) + offset;
    // The queue is set on the shared materials, so other renderers using the same material are
    // moved too.
    for (Renderer* r : renderers())
        for (const auto& m : r->sharedMaterials())
            if (m) m->SetRenderQueue(queue);
}

std::shared_ptr<engine::Component> EffectUIDepthAnchor::CopyForClone() const {
    return CopyAs<EffectUIDepthAnchor>([this](EffectUIDepthAnchor& copy) { copy.offset = offset; });
}

// ---- ParticlesSize ----

void ParticlesSize::Start() {
    // Clearing first keeps the records to one set per system; they must be taken before any
    // scaling, as they are the base for it.
    _records.clear();
    for (engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        const engine::ParticleMain& m = ps->main();
        _records.push_back({engine::Handle<engine::ParticleSystem>(ps), m.startSize, m.startSpeed, m.startRotation,
                            m.gravityModifier});
    }
    // The current scale is taken as already applied, so Update starts scaling only once
    // particleScale is changed afterwards.
    prevScale = particleScale;
}

void ParticlesSize::Update() {
    // Zero and negative scales are ignored here, and the systems keep their last values.
    if (particleScale != prevScale && particleScale > 0.0f) ScaleParticleSystem(particleScale);
}

void ParticlesSize::ScaleParticleSystem(float scale) {
    for (const Record& r : _records) {
        engine::ParticleSystem* ps = r.system.Get();
        if (!ps) continue;
        engine::ParticleMain& m = ps->main();
        // A recorded size of 2 scaled by 3 gives 6, and a later scale of 0.5 gives 1, not 3.
        m.startSize = r.startSize * scale;
        m.startSpeed = r.startSpeed * scale;
        m.startRotation = r.startRotation * scale;
        m.gravityModifier = r.gravityModifier * scale;
    }
    // Marks this scale as done, so Update does not write the same values again each frame.
    prevScale = scale;
}

std::shared_ptr<engine::Component> ParticlesSize::CopyForClone() const {
    return CopyAs<ParticlesSize>([this](ParticlesSize& copy) { copy.particleScale = particleScale; });
}

// ---- UvAnimation, UvRoll ----

engine::Material* UvAnimation::ScrolledMaterial() const {
    auto* renderer = gameObject()->GetComponent<Renderer>();
    return renderer ? renderer->material() : nullptr;
}

void UvAnimation::OnEnable() { _offset = {}; }

void UvAnimation::Update() {
    const float dt = engine::Time::deltaTime();
    // The offset advances even when there is no renderer to show it. An xspeed of 0.5 over a 0.02
    // second frame adds 0.01.
    _offset += engine::Vector2(xspeed * dt, yspeed * dt);
    if (engine::Material* m = ScrolledMaterial()) m->SetMainTextureOffset(_offset);
}

std::shared_ptr<engine::Component> UvAnimation::CopyForClone() const {
    return CopyAs<UvAnimation>([this](UvAnimation& copy) {
        copy.xspeed = xspeed;
        copy.yspeed = yspeed;
    });
}

void UvRoll::OnDestroy() {
    if (engine::Material* m = ScrolledMaterial()) engine::Object::Destroy(m);
}

// The override is needed although the fields are the same: the inherited one would create a plain
// UvAnimation, which lacks the cleanup in OnDestroy.
std::shared_ptr<engine::Component> UvRoll::CopyForClone() const {
    return CopyAs<UvRoll>([this](UvRoll& copy) {
        copy.xspeed = xspeed;
        copy.yspeed = yspeed;
    });
}

// ---- EffectRotateSelf ----

void EffectRotateSelf::Start() { _speed = {rotationSpeedX, rotationSpeedY, rotationSpeedZ}; }

void EffectRotateSelf::Update() { transform()->Rotate(_speed * engine::Time::deltaTime()); }

std::shared_ptr<engine::Component> EffectRotateSelf::CopyForClone() const {
    return CopyAs<EffectRotateSelf>([this](EffectRotateSelf& copy) {
        copy.rotationSpeedX = rotationSpeedX;
        copy.rotationSpeedY = rotationSpeedY;
        copy.rotationSpeedZ = rotationSpeedZ;
    });
}

// ---- Delay ----

engine::Task Delay::ShowAfter(engine::Handle<GameObject> go, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    if (GameObject* g = go.Get()) g->SetActive(true);
}

// The task is owned by the component, which lives on while its object is
// hidden, and goes with it when the object is destroyed first.
void Delay::Start() {
    gameObject()->SetActive(false);
    // delayTime is read at this moment; later changes do not affect the wait under way.
    engine::Tasks::Start(ShowAfter(engine::Handle<GameObject>(gameObject()), delayTime), this);
}

std::shared_ptr<engine::Component> Delay::CopyForClone() const {
    return CopyAs<Delay>([this](Delay& copy) { copy.delayTime = delayTime; });
}

// ---- CustomShadow ----

void CustomShadow::Start() { _renderer = engine::Handle<Renderer>(gameObject()->GetComponent<Renderer>()); }

void CustomShadow::LateUpdate() {
    const engine::Transform* light = lightSource.Get();
    Renderer* renderer = _renderer.Get();
    engine::Material* material = renderer ? renderer->material() : nullptr;
    // Without a light or a material nothing is written, and the material keeps its last shadow
    // values.
    if (!light || !material) return;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(light->position(), -light->forward(), hit, std::numeric_limits<float>::infinity(),
                                 shadowCastersLayer)) {
        material->SetVector("_ShadowPosition", {hit.point, 0.0f});
        material->SetFloat("_ShadowSize", hit.distance);
    } else {
        // On a miss only the size changes; the position stays at the last hit.
        material->SetFloat("_ShadowSize", kSizeWithoutHit);
    }
}

std::shared_ptr<engine::Component> CustomShadow::CopyForClone() const {
    return CopyAs<CustomShadow>([this](CustomShadow& copy) {
        copy.lightSource = lightSource;
        copy.shadowCastersLayer = shadowCastersLayer;
    });
}

// Passes the light through the clone map, so that a light copied along with this object can be
// replaced by its copy.
void CustomShadow::RemapReferences(const engine::CloneMap& map) { lightSource = map.Map(lightSource); }

}  // namespace citadel::effects
