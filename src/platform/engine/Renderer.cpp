/*
 * Tracks enabled renderers in a process-wide list and manages each one's material slots and
 * bounds. A slot holds either a shared material or the renderer's own copy; material() and
 * materials() switch it from the first to the second on demand, while the shared getters return
 * whatever the slot holds now. Bounds are in world space, with a point at the object's position as
 * the fallback.
 */
#include "platform/engine/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/EnabledList.h"

namespace citadel::engine {
namespace {

EnabledList<Renderer>& EnabledRenderers() {
    static EnabledList<Renderer> renderers;
    return renderers;
}

}  // namespace

void Renderer::OnEnable() { EnabledRenderers().Add(this); }

void Renderer::OnDisable() { EnabledRenderers().Remove(this); }

std::vector<Renderer*> Renderer::AllEnabled() { return EnabledRenderers().Live(); }

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
    // The getter returns a reference, so the empty case needs a null pointer that outlives the
    // call.
    static const std::shared_ptr<Material> none;
    return _slots.empty() ? none : _slots.front().material;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_slots.empty()) _slots.emplace_back();
    // Clearing the own mark makes the next material() call copy the new material instead of
    // editing the shared one. Later slots stay as they are.
    _slots.front() = Slot{std::move(material), false};
}

// Copies on first access only: the copy replaces the shared pointer in the slot, so later calls
// return the same object and other renderers keep the original.
Material* Renderer::OwnCopy(Slot& slot) {
    if (!slot.material) return nullptr;
    if (!slot.own) {
        slot.material = Material::Instantiate(*slot.material);
        slot.own = true;
    }
    return slot.material.get();
}

Material* Renderer::material() { return _slots.empty() ? nullptr : OwnCopy(_slots.front()); }

std::vector<std::shared_ptr<Material>> Renderer::sharedMaterials() const {
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(_slots.size());
    for (const Slot& slot : _slots) out.push_back(slot.material);
    return out;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _slots.clear();
    for (auto& m : materials) _slots.push_back(Slot{std::move(m), false});
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    out.reserve(_slots.size());
    for (Slot& slot : _slots) out.push_back(OwnCopy(slot));
    return out;
}

int Renderer::renderQueue() const {
    const auto& first = sharedMaterial();
    return first ? first->renderQueue() : RenderQueue::Geometry;
}

Bounds ParticleSystemRenderer::bounds() const {
    const auto* system = gameObject()->GetComponent<ParticleSystem>();
    if (!system) return Renderer::bounds();
    const ParticleMain& m = system->main();
    // Half a particle plus the farthest it flies at its start speed. Size 1, speed 5 and lifetime
    // 2 give 0.5 + 10 = 10.5, doubled to 21 per axis. A negative speed counts by magnitude, a
    // negative lifetime as 0.
    const float reach = std::fabs(m.startSize) * 0.5f + std::fabs(m.startSpeed) * std::max(0.0f, m.startLifetime);
    return Bounds{Vector3::zero(), Vector3(reach, reach, reach) * 2.0f}.Transformed(transform()->localToWorldMatrix());
}

void Renderer::CopyRendererInto(Renderer& copy) const {
    copy._slots.clear();
    for (const Slot& slot : _slots) {
        // An own copy is instantiated again so that editing the clone's material leaves this
        // renderer's alone; shared materials stay shared, and null slots keep their place.
        const bool own = slot.own && slot.material;
        copy._slots.push_back(Slot{own ? Material::Instantiate(*slot.material) : slot.material, own});
    }
    copy._sortingOrder = _sortingOrder;
    copy._shadowCasting = _shadowCasting;
    copy._receivesShadows = _receivesShadows;
}

Bounds Renderer::bounds() const { return {transform()->position(), Vector3::zero()}; }

Bounds MeshRenderer::bounds() const {
    const auto* holder = gameObject()->GetComponent<MeshHolder>();
    if (!holder || !holder->sharedMesh()) return Renderer::bounds();
    return holder->sharedMesh()->bounds.Transformed(transform()->localToWorldMatrix());
}

}  // namespace citadel::engine
