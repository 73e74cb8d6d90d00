// Pictures of a battle map for people debugging one: walkable cells in
// their area's colour, empty cells dark, blocked cells dark red, gate cells
// green while open and red while closed, the safety zone's marked points in
// magenta and routes as yellow lines from a white start to a black target.
// World x runs to the right and world z upwards; one cell is `scale` pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battlemap/MapTerrain.h"
#include "platform/engine/Vector.h"

namespace citadel::app {

struct MapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
    std::uint32_t Pixel(int x, int y) const;
};

struct DrawnRoute {
    engine::Vector3 from;
    std::vector<engine::Vector3> points;  // world way points, target last
};

// The map's way points of a route text ("x,0,z,..." in hundredths).
std::vector<engine::Vector3> RoutePoints(const std::string& routeText);

// Whether a world point lies on the picture of `grid` (its cells' extent).
bool IsOnMap(const GameFramework::MapGrid& grid, const engine::Vector3& point);

// The pixels per cell RenderMap accepts.
inline constexpr int kMinMapScale = 1;
inline constexpr int kMaxMapScale = 64;

// Draws the terrain's current grid, gates and zone (a grid must be loaded);
// `scale` is clamped to the accepted range and lowered for large grids.
// Points off the map are drawn clipped.
MapImage RenderMap(const GameFramework::MapTerrain& terrain, const std::vector<DrawnRoute>& routes, int scale);

// Writes an 8-bit RGBA PNG; false (logged) when the file cannot be written.
bool WritePng(const MapImage& image, const std::string& path);

}  // namespace citadel::app
