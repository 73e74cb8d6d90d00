#include "platform/engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {

namespace {

// Enabled colliders on active objects, in the order they were enabled.
std::vector<Handle<BoxCollider>>& ActiveColliders() {
    static std::vector<Handle<BoxCollider>> colliders;
    return colliders;
}

void DropStale() {
    auto& all = ActiveColliders();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<BoxCollider>& h) { return !h; }), all.end());
}

bool LayerSelected(int layer, std::int32_t mask) {
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(LayerMask::Bit(layer))) != 0;
}

}  // namespace

std::shared_ptr<Component> BoxCollider::CopyForClone() const {
    return CopyAs<BoxCollider>([this](BoxCollider& copy) {
        copy.center = center;
        copy.size = size;
    });
}

float BoxCollider::top() const { return transform()->position().y + center.y + size.y * 0.5f; }

bool BoxCollider::Covers(float x, float z) const {
    const Vector3 at = transform()->position() + center;
    const float halfX = std::fabs(size.x) * 0.5f;
    const float halfZ = std::fabs(size.z) * 0.5f;
    return x >= at.x - halfX && x <= at.x + halfX && z >= at.z - halfZ && z <= at.z + halfZ;
}

void BoxCollider::OnEnable() { ActiveColliders().emplace_back(this); }

void BoxCollider::OnDisable() {
    auto& all = ActiveColliders();
    const Handle<BoxCollider> self(this);
    all.erase(std::remove(all.begin(), all.end(), self), all.end());
}

std::size_t Physics::ActiveColliderCount() {
    DropStale();
    return ActiveColliders().size();
}

std::optional<RaycastHit> Physics::RaycastDown(Vector3 origin, float maxDistance, std::int32_t layerMask) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return std::nullopt;
    if (!(maxDistance >= 0.0f)) return std::nullopt;
    DropStale();
    std::optional<RaycastHit> best;
    for (const Handle<BoxCollider>& handle : ActiveColliders()) {
        const BoxCollider* c = handle.Get();
        if (!LayerSelected(c->gameObject()->layer(), layerMask) || !c->Covers(origin.x, origin.z)) continue;
        const float top = c->top();
        if (!(top <= origin.y)) continue;
        const float distance = origin.y - top;
        if (distance > maxDistance) continue;
        if (!best || top > best->point.y) best = RaycastHit{Vector3(origin.x, top, origin.z), distance, handle};
    }
    return best;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask) {
    const bool straightDown = direction.x == 0.0f && direction.z == 0.0f && direction.y < 0.0f;
    if (!straightDown) return false;
    auto found = RaycastDown(origin, maxDistance, layerMask);
    if (!found) return false;
    hit = *found;
    return true;
}

}  // namespace citadel::engine
