/*
 * Answers ray casts by testing every active box collider in turn. Colliders add themselves to one
 * shared list when enabled and leave it when disabled, and the order of that list settles ties.
 * Raycast sends straight-down rays to RaycastDown, which compares only footprints and top heights;
 * other rays are normalised and go through the slab test in EnterBox. Both read the object's
 * position during the cast, so nothing has to be updated when an object moves.
 */
#include "platform/engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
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
    // The cast loops use handle.Get() without checking it, so this has to run before they start.
    auto& all = ActiveColliders();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<BoxCollider>& h) { return !h; }), all.end());
}

bool LayerSelected(int layer, std::int32_t mask) {
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(LayerMask::Bit(layer))) != 0;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Axis(Vector3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

struct Entry {
    float distance;
    int axis;     // the slab entered last
    float side;   // -1: through its low face, +1: its high face
};

// Slab test: where the ray enters the box, when it does from outside (or
// on its surface) within `maxDistance`.
std::optional<Entry> EnterBox(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float maxDistance) {
    // The ray is in the box while it is within all three slabs, from the latest entry to the
    // earliest exit. From (-5, 0, 0) along +x, a box from -1 to 1 on each axis gives t0 = 4 and t1
    // = 6, so the ray enters at 4 through the low x face.
    Entry entry{-std::numeric_limits<float>::infinity(), -1, 0.0f};
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float oi = Axis(o, i), di = Axis(d, i), loi = Axis(lo, i), hii = Axis(hi, i);
        // A ray parallel to this slab never crosses its planes: it misses when it starts outside
        // them, and otherwise the slab sets no limit. Handling it here also avoids dividing by
        // zero.
        if (di == 0.0f) {
            if (oi < loi || oi > hii) return std::nullopt;
            continue;
        }
        float t0 = (loi - oi) / di, t1 = (hii - oi) / di;
        float side = -1.0f;
        // A ray heading toward lower values meets the high face first, so the times swap and the
        // outward normal becomes +1.
        if (t0 > t1) {
            std::swap(t0, t1);
            side = 1.0f;
        }
        if (t0 > entry.distance) entry = {t0, i, side};
        exit = std::min(exit, t1);
    }
    // Entered before the origin: the ray starts inside, or the box is behind.
    if (entry.axis < 0 || entry.distance > exit || entry.distance < 0.0f || entry.distance > maxDistance)
        return std::nullopt;
    return entry;
}

}  // namespace

std::shared_ptr<Component> BoxCollider::CopyForClone() const {
    return CopyAs<BoxCollider>([this](BoxCollider& copy) {
        copy.center = center;
        copy.size = size;
    });
}

Vector3 BoxCollider::min() const {
    const Vector3 at = transform()->position() + center;
    // Absolute sizes keep min at or below max, which the slab test needs: a width of -2 around x =
    // 3 still spans 2 to 4.
    return at - Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
}

Vector3 BoxCollider::max() const {
    const Vector3 at = transform()->position() + center;
    return at + Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
}

float BoxCollider::top() const { return transform()->position().y + center.y + size.y * 0.5f; }

bool BoxCollider::Covers(float x, float z) const {
    const Vector3 at = transform()->position() + center;
    const float halfX = std::fabs(size.x) * 0.5f;
    const float halfZ = std::fabs(size.z) * 0.5f;
    return x >= at.x - halfX && x <= at.x + halfX && z >= at.z - halfZ && z <= at.z + halfZ;
}

// A collider that is enabled again goes to the end of the list and so loses ties to those already
// there.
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
        // Skips surfaces above the origin, and a NaN height too. From y = 8 over tops at 2, 5 and
        // 9, the cast answers 5 at distance 3, if maxDistance allows it.
        if (!(top <= origin.y)) continue;
        const float distance = origin.y - top;
        if (distance > maxDistance) continue;
        if (!best || top > best->point.y)
            best = RaycastHit{Vector3(origin.x, top, origin.z), distance, handle, Vector3::up()};
    }
    return best;
}

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           std::int32_t layerMask) {
    // The battle map samples heights with straight-down casts by the
    // thousand; they keep their own loop.
    if (direction.x == 0.0f && direction.z == 0.0f && direction.y < 0.0f) {
        return RaycastDown(origin, maxDistance, layerMask);
    }
    if (!Finite(origin) || !Finite(direction) || !(maxDistance >= 0.0f)) return std::nullopt;
    const float length = direction.magnitude();
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    // With a unit direction the slab times are world distances, so they can be compared with
    // maxDistance and returned as they are.
    const Vector3 d = direction / length;
    DropStale();
    std::optional<RaycastHit> best;
    for (const Handle<BoxCollider>& handle : ActiveColliders()) {
        const BoxCollider* c = handle.Get();
        if (!LayerSelected(c->gameObject()->layer(), layerMask)) continue;
        const auto entry = EnterBox(origin, d, c->min(), c->max(), maxDistance);
        // Only a strictly nearer entry replaces the best one, so at equal distance the collider
        // enabled first stays.
        if (!entry || (best && !(entry->distance < best->distance))) continue;
        // Relies on a default Vector3 being zero, since only the component of the entered axis is
        // written.
        Vector3 normal;
        (entry->axis == 0 ? normal.x : entry->axis == 1 ? normal.y : normal.z) = entry->side;
        best = RaycastHit{origin + d * entry->distance, entry->distance, handle, normal};
    }
    return best;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask) {
    auto found = Raycast(origin, direction, maxDistance, layerMask);
    if (!found) return false;
    hit = *found;
    return true;
}

}  // namespace citadel::engine
