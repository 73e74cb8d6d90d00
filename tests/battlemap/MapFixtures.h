// Map data made in tests: terrain, area-id, obstacle and safety assets as
// the game ships them, drawn from small pictures or generated at random.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace GameFramework::testing {

void PutInt32(std::string& out, std::int32_t value);
void PutInt16(std::string& out, std::int16_t value);

// A terrain header and bitmap for `walkable[col * width + row]`.
std::string TerrainBytes(std::int32_t width, std::int32_t height, std::int32_t offsetX100, std::int32_t offsetY100,
                         const std::vector<bool>& walkable);

// Map assets from a picture: line i is row i (grid x), character j is
// column j (grid y). '#' is an empty cell, '.' a walkable cell of area 0,
// a digit a walkable cell of that area.
struct PictureMap {
    std::string terrain;
    std::string areas;  // one int16 per walkable cell, rows outer
};
PictureMap MapFromPicture(const std::vector<std::string>& lines, std::int32_t offsetX100 = 0,
                          std::int32_t offsetY100 = 0);

// Gate records: (id, cells as (row, col)).
std::string ObstacleBytes(const std::vector<std::pair<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>>& gates);

// A safety header followed by `flags` (x outer, z inner).
std::string SafetyBytes(std::int32_t cx, std::int32_t cy, std::int32_t cz, std::int32_t radius, std::int32_t minX,
                        std::int32_t minZ, std::int32_t maxX, std::int32_t maxZ, const std::string& flags);

// A battle-map-like grid: open ground with rectangular blocks and scattered
// walls covering about `density` of the cells, split into `areas` bands of
// area ids 1..areas along the columns.
struct RandomMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string terrain;
    std::string areas;
};
RandomMap MakeRandomMap(std::int32_t width, std::int32_t height, double density, int areas, std::uint32_t seed);

}  // namespace GameFramework::testing
