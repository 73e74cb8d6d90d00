#include "platform/engine/Physics.h"

#include <array>
#include <cmath>
#include <map>

namespace citadel::engine {

namespace {

constexpr int kLayerCount = 32;

std::array<std::string, kLayerCount> BuiltInLayers() {
    std::array<std::string, kLayerCount> names{};
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    names[8] = "Phy";
    names[9] = "Water_Phy";
    names[10] = "Safety";
    names[11] = "Grass";
    return names;
}

std::array<std::string, kLayerCount>& LayerNames() {
    static std::array<std::string, kLayerCount> names = BuiltInLayers();
    return names;
}

struct Scene {
    std::map<Physics::ColliderId, Collider> colliders;
    Physics::ColliderId nextId = 1;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

bool LayerSelected(int layer, std::int32_t mask) {
    const auto bit = std::uint32_t{1} << (static_cast<std::uint32_t>(layer) & 31u);
    return (static_cast<std::uint32_t>(mask) & bit) != 0;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = LayerNames();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int index) {
    if (index < 0 || index >= kLayerCount) return {};
    return LayerNames()[static_cast<std::size_t>(index)];
}

void LayerMask::SetLayerName(int index, std::string name) {
    if (index < 0 || index >= kLayerCount) return;
    LayerNames()[static_cast<std::size_t>(index)] = std::move(name);
}

std::int32_t LayerMask::MaskOf(std::string_view name) {
    const auto index = static_cast<std::uint32_t>(NameToLayer(name));
    return static_cast<std::int32_t>(std::uint32_t{1} << (index & 31u));
}

void LayerMask::ResetLayers() { LayerNames() = BuiltInLayers(); }

Physics::ColliderId Physics::AddCollider(Collider collider) {
    auto& scene = TheScene();
    const ColliderId id = scene.nextId++;
    scene.colliders.emplace(id, std::move(collider));
    return id;
}

bool Physics::RemoveCollider(ColliderId id) { return TheScene().colliders.erase(id) > 0; }

void Physics::ClearColliders() { TheScene().colliders.clear(); }

std::size_t Physics::ColliderCount() { return TheScene().colliders.size(); }

std::optional<RaycastHit> Physics::RaycastDown(Vector3 origin, float maxDistance, std::int32_t layerMask) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return std::nullopt;
    if (!(maxDistance >= 0.0f)) return std::nullopt;
    std::optional<RaycastHit> best;
    for (const auto& [id, c] : TheScene().colliders) {
        if (!LayerSelected(c.layer, layerMask)) continue;
        const Vector3 at = c.offset ? c.offset() : Vector3::zero();
        const float top = c.height + at.y;
        if (origin.x < c.minX + at.x || origin.x > c.maxX + at.x) continue;
        if (origin.z < c.minZ + at.z || origin.z > c.maxZ + at.z) continue;
        if (top > origin.y) continue;
        const float distance = origin.y - top;
        if (distance > maxDistance) continue;
        if (!best || top > best->point.y) best = RaycastHit{Vector3(origin.x, top, origin.z), distance, id};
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
