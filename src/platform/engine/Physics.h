// The physics scene as far as the framework needs it: box colliders on
// layered objects and the downward ray cast that samples ground heights.
//
// A BoxCollider is an axis-aligned box around its object's world position
// (rotation and scale are not applied): its footprint is the x-z rectangle
// of the box, edges included, and its top surface the box's upper face. It
// takes part in casts while it is enabled and its object active, on its
// object's layer, so moving the object moves the surface.
//
// A downward cast answers the highest top surface over the origin's (x, z)
// that lies at or below the origin and no farther than the cast length, on
// a layer the mask selects. Casts in any other direction hit nothing.
//
// Layers are named slots 0..31 (the project's layer table). A mask is
// 1 << (index & 31), so a name the table does not know (index -1) yields
// bit 31. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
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
    // Whether the footprint covers world (x, z), edges included.
    bool Covers(float x, float z) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

struct RaycastHit {
    Vector3 point;
    float distance = 0;
    Handle<BoxCollider> collider;
};

class LayerMask {
public:
    // Index of a named layer, -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // Name of layer `index`, "" when unnamed or out of 0..31.
    static std::string LayerToName(int index);
    // Names layer `index` (0..31; other indexes are ignored).
    static void SetLayerName(int index, std::string name);
    // 1 << (index & 31) for the named layer; bit 31 for an unknown name.
    static std::int32_t GetMask(std::string_view name);
    // Restores the built-in layer table.
    static void ResetLayers();
};

class Physics {
public:
    static constexpr std::int32_t AllLayers = -1;

    // Casts from `origin` along `direction` for at most `maxDistance`; fills
    // `hit` and answers true on a hit. Only straight-down casts can hit;
    // other directions, non-finite origins and negative or NaN lengths
    // answer false and leave `hit` alone.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                        std::int32_t layerMask = AllLayers);
    static std::optional<RaycastHit> RaycastDown(Vector3 origin, float maxDistance,
                                                 std::int32_t layerMask = AllLayers);
    // Colliders currently taking part in casts.
    static std::size_t ActiveColliderCount();
};

}  // namespace citadel::engine
