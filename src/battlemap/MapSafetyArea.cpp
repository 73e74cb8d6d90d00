/*
 * Turns zone bytes into a list of marked cells and tests positions against it. Init reads eight
 * little-endian 32-bit numbers, then one byte per cell. IsInSafetyArea looks for a listed cell
 * close to the position, and Clear empties the list.
 */
#include "battlemap/MapSafetyArea.h"

#include <fmt/format.h>

#include <cmath>

#include "battlemap/MapBytes.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::engine::Vector3;

MapSafetyArea& MapSafetyArea::Init(std::string_view data) {
    if (data.size() < 32) throw citadel::ScriptError("SafetyArea init error!");
    const Vector3 center(static_cast<float>(ReadInt32LE(data, 0)), static_cast<float>(ReadInt32LE(data, 4)),
                         static_cast<float>(ReadInt32LE(data, 8)));
    const std::int32_t radius = ReadInt32LE(data, 12);
    // Held in 64 bits because the distance between two 32-bit bounds can exceed 32 bits.
    const std::int64_t minX = ReadInt32LE(data, 16);
    const std::int64_t minZ = ReadInt32LE(data, 20);
    const std::int64_t maxX = ReadInt32LE(data, 24);
    const std::int64_t maxZ = ReadInt32LE(data, 28);
    const std::int64_t spanX = std::max<std::int64_t>(0, maxX - minX);
    const std::int64_t spanZ = std::max<std::int64_t>(0, maxZ - minZ);
    const std::int64_t available = static_cast<std::int64_t>(data.size()) - 32;
    // Divides because spanX * spanZ could overflow. With 8 cell bytes, 2x4 passes (8 / 4 = 2) and
    // 3x3 throws (8 / 3 = 2, less than 3).
    if (spanX != 0 && spanZ != 0 && spanX > available / spanZ)
        throw citadel::ScriptError(fmt::format("safety area of {}x{} cells holds only {} cell bytes", spanX, spanZ, available));

    std::vector<Vector3> points;
    std::size_t cursor = 32;
    // Bytes run through z within each x. The spanZ test keeps an empty z range from walking a long
    // x range for nothing.
    for (std::int64_t x = minX; x < maxX && spanZ != 0; ++x)
        for (std::int64_t z = minZ; z < maxZ; ++z, ++cursor)
            if (data[cursor] == 1) points.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));

    _centerPoint = center;
    _iRadius = radius;
    _boundBoxPoints = std::move(points);
    return *this;
}

// Both limits are strict: x 5.9 matches a point at 5, x 6.0 does not. Height is ignored.
bool MapSafetyArea::InGrid(Vector3 pos, Vector3 gridPos) {
    return std::fabs(pos.x - gridPos.x) < 1.0f && std::fabs(pos.z - gridPos.z) < 1.0f;
}

bool MapSafetyArea::IsInSafetyArea(Vector3 pos) const {
    const auto r = static_cast<float>(_iRadius);
    if (std::fabs(pos.x - _centerPoint.x) > r && std::fabs(pos.z - _centerPoint.z) > r) return false;
    for (const Vector3& p : _boundBoxPoints)
        if (InGrid(pos, p)) return true;
    return false;
}

// Centre and radius stay, but with no points left IsInSafetyArea answers false.
void MapSafetyArea::Clear() {
    _boundBoxPoints.clear();
    _boundBoxPoints.shrink_to_fit();
}

}  // namespace GameFramework
