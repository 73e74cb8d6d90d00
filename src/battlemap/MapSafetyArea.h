// The safety zone: marked world points (x, 0, z) around a centre, with a
// quick rejection by radius before the scan. Safety data is outside input:
// a short header ("SafetyArea init error!") or a cell range that the data
// does not cover throws citadel::ScriptError and leaves the zone unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Vector.h"

namespace GameFramework {

class MapSafetyArea {
public:
    MapSafetyArea& Init(std::string_view data);
    bool IsInSafetyArea(citadel::engine::Vector3 pos) const;
    void Clear();
    // |pos.x - gridPos.x| < 1 and |pos.z - gridPos.z| < 1.
    static bool InGrid(citadel::engine::Vector3 pos, citadel::engine::Vector3 gridPos);

    citadel::engine::Vector3 centerPoint() const { return _centerPoint; }
    std::int32_t radius() const { return _iRadius; }
    const std::vector<citadel::engine::Vector3>& points() const { return _boundBoxPoints; }

private:
    citadel::engine::Vector3 _centerPoint;
    std::int32_t _iRadius = 0;
    std::vector<citadel::engine::Vector3> _boundBoxPoints;
};

}  // namespace GameFramework
