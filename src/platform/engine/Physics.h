// The physics scene as far as the framework needs it: flat-topped colliders
// on named layers and the downward ray cast that samples ground heights.
//
// A collider is a footprint (an x-z rectangle, edges included), the height
// of its top surface and a layer index. Its placement may follow a moving
// object through an optional world-offset function, read at every cast, so
// lifting the object lifts its surface. A downward cast answers the highest
// top surface at the origin's (x, z) that lies at or below the origin and no
// farther than the cast length, on a layer the mask selects.
//
// Layers are named slots 0..31. Masks are 1 << (index & 31), so a name the
// table does not know (index -1) yields bit 31. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Vector.h"

namespace citadel::engine {

struct Collider {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    float height = 0;
    int layer = 0;
    // World offset added to footprint and height at each cast; none = (0, 0, 0).
    std::function<Vector3()> offset;
};

struct RaycastHit {
    Vector3 point;
    float distance = 0;
    std::uint32_t collider = 0;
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
    static std::int32_t MaskOf(std::string_view name);
    // Restores the built-in layer table.
    static void ResetLayers();
};

class Physics {
public:
    using ColliderId = std::uint32_t;
    static constexpr std::int32_t AllLayers = -1;

    // Adds a collider; the id is never 0 and never reused.
    static ColliderId AddCollider(Collider collider);
    // False when the id names no collider.
    static bool RemoveCollider(ColliderId id);
    static void ClearColliders();
    static std::size_t ColliderCount();

    // Casts from `origin` along `direction` for at most `maxDistance`.
    // Only straight-down casts hit anything (the framework casts nothing
    // else); other directions, NaN origins or negative lengths answer false.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                        std::int32_t layerMask = AllLayers);
    static std::optional<RaycastHit> RaycastDown(Vector3 origin, float maxDistance,
                                                 std::int32_t layerMask = AllLayers);
};

}  // namespace citadel::engine
