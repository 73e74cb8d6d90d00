// The physics scene as far as the framework needs it: box colliders on
// layered objects and ray casts against them (the battle map samples ground
// heights with straight-down casts; effects cast in any direction).
//
// A BoxCollider is an axis-aligned box around its object's world position
// (rotation and scale are not applied): its footprint is the x-z rectangle
// of the box, edges included, and its top surface the box's upper face. It
// takes part in casts while it is enabled and its object active, on its
// object's layer, so moving the object moves the surface.
//
// A cast answers the nearest box surface the ray enters from outside, at
// most the cast length away, on a layer the mask selects; a ray that starts
// inside a box does not hit that box (it does hit a face it starts on), and
// of boxes entered at the same distance the one enabled first wins.
// Straight-down casts take a shortcut with the same answers: the highest
// top surface over the origin's (x, z) at or below the origin.
//
// Masks select layers as LayerMask builds them. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

class BoxCollider final : public Component {
public:
    // Box centre relative to the object's world position, and full size.
    Vector3 center;
    Vector3 size = Vector3::one();

    // World height of the top face.
    float top() const;
    // The box in world space.
    Vector3 min() const;
    Vector3 max() const;
    // Whether the footprint covers world (x, z), edges included.
    bool Covers(float x, float z) const;

    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

struct RaycastHit {
    Vector3 point;
    float distance = 0;
    Handle<BoxCollider> collider;
    // The outward normal of the face entered.
    Vector3 normal;
};

class Physics {
public:
    static constexpr std::int32_t AllLayers = -1;

    // Casts from `origin` along `direction` (any length but zero) for at
    // most `maxDistance` (infinity: unlimited); fills `hit` and answers true
    // on a hit. Zero or non-finite directions, non-finite origins and
    // negative or NaN lengths answer false and leave `hit` alone.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                        std::int32_t layerMask = AllLayers);
    static std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                             std::int32_t layerMask = AllLayers);
    static std::optional<RaycastHit> RaycastDown(Vector3 origin, float maxDistance,
                                                 std::int32_t layerMask = AllLayers);
    // Colliders currently taking part in casts.
    static std::size_t ActiveColliderCount();
};

}  // namespace citadel::engine
