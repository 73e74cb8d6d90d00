/*
 * Joins named map data, the grid and physics casts behind one object. A load fetches bytes through
 * GetTerrainsData, builds a new object from them and only then swaps it in; InitTerrain has to
 * come first, because it discards the gates and the zone. Grid queries swap the axes on the way,
 * passing world z as the row coordinate and world x as the column one. Ground height comes from
 * downward casts, with the singleton's grid cell as a second try.
 */
#include "battlemap/MapTerrain.h"

#include <fmt/format.h>

#include "assets/AssetConst.h"
#include "assets/AssetManager.h"
#include "platform/engine/Physics.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::engine::Physics;
using citadel::engine::RaycastHit;
using citadel::engine::Vector2;
using citadel::engine::Vector3;

namespace {

constexpr float kRaycastLength = 2000.0f;
constexpr float kSampleLift = 200.0f;

// A function-local static is built on first use, so a source can be set even while other statics
// are still being initialised. The setter and GetTerrainsData share this one object.
MapTerrain::DataSource& Source() {
    static MapTerrain::DataSource source;
    return source;
}

}  // namespace

MapTerrain& MapTerrain::GetInstance() {
    static MapTerrain instance;
    return instance;
}

void MapTerrain::SetTerrainsSource(DataSource source) { Source() = std::move(source); }

bool MapTerrain::IsTextAsset(const citadel::bundle::Asset& asset) {
    return asset.type().empty() || asset.type() == "bytes" || asset.type() == "txt";
}

// A source that is set answers alone: when it returns nothing, the asset manager is not asked.
std::optional<std::string> MapTerrain::GetTerrainsData(const std::string& tName) const {
    if (const auto& source = Source()) return source(tName);
    AssetManager* assets = AssetManager::Instance();
    if (!assets) return std::nullopt;
    const AssetPtr asset = assets->GetAsset(TERRAINS_PATH, tName);
    std::optional<std::string> bytes;
    // An asset of another type counts as missing, so callers see the same empty result for both
    // cases.
    if (asset && IsTextAsset(*asset)) bytes = asset->bytes();
    // The bytes are copied, so the request's bundle reference goes back at once.
    assets->ReleaseAsset(TERRAINS_PATH);
    return bytes;
}

std::int32_t MapTerrain::PhyLayer() { return AssetConst::PHY_LAYER(); }

// The source given to SetTerrainsSource survives this. The path finder is handed a null grid so
// that it does not go on using the dropped one.
void MapTerrain::Reset() {
    _DropObstacle();
    _DropSafetyArea();
    _grid.reset();
    astar.InitGrid(nullptr);
    phy = nullptr;
}

// `operation` only names the caller in the error text. The reference is valid while _grid still
// holds this grid, so don't keep it across InitTerrain or Reset.
const MapGrid& MapTerrain::_RequireGrid(const char* operation) const {
    if (!_grid) throw citadel::ScriptError(fmt::format("{}: no map grid is loaded", operation));
    return *_grid;
}

// Clear runs before the pointer goes because obstacle() hands out shared ownership: a reset alone
// would leave the gates untouched for other holders.
void MapTerrain::_DropObstacle() {
    if (_obstacle) _obstacle->Clear();
    _obstacle.reset();
}

// A holder of safetyArea() keeps the object, but after Clear it has no points and answers false.
void MapTerrain::_DropSafetyArea() {
    if (_safetyArea) _safetyArea->Clear();
    _safetyArea.reset();
}

void MapTerrain::InitTerrain(const std::string& terrainFile) {
    const auto data = GetTerrainsData(terrainFile);
    if (!data) throw citadel::ScriptError(fmt::format("InitTerrain: terrain asset '{}' is missing", terrainFile));
    // Area ids are optional: without the "_areaid" asset the grid is built with nullopt in their
    // place. For a terrain named "m1" the lookup is "m1_areaid".
    const auto area = GetTerrainsData(terrainFile + AREAID_FLG);
    auto grid = std::make_shared<MapGrid>(*data, area ? std::optional<std::string_view>(*area) : std::nullopt);
    // The constructor above is the step that can reject the data, so the old grid is replaced only
    // after it has succeeded.
    _grid = std::move(grid);
    astar.InitGrid(_grid);
    _DropObstacle();
    _DropSafetyArea();
}

// Returns false when the map has no gate data, which also removes the gates of the previous map.
// That case needs no grid; a grid is demanded only once there is data to apply to it.
bool MapTerrain::InitObstacle(const std::string& curMapSceneId) {
    const auto data = GetTerrainsData(curMapSceneId + OBSTACLE_FLG);
    if (!data) {
        _DropObstacle();
        return false;
    }
    if (!_grid) throw citadel::ScriptError("InitObstacle: no map grid is loaded");
    auto next = std::make_shared<MapObstacle>();
    next->Init(*_grid, *data);
    _DropObstacle();
    _obstacle = std::move(next);
    return true;
}

void MapTerrain::ChangeObstacleState(std::int32_t id, bool open) {
    if (_obstacle) _obstacle->ChangeObstacleState(id, open);
}

// Needs no grid, yet it belongs after InitTerrain, which would drop the zone again. Missing data
// removes the old zone and returns false.
bool MapTerrain::InitSafetyArea(const std::string& curMapSceneId) {
    const auto data = GetTerrainsData(curMapSceneId + SAFETYAREA_FLG);
    if (!data) {
        _DropSafetyArea();
        return false;
    }
    auto next = std::make_shared<MapSafetyArea>();
    next->Init(*data);
    _DropSafetyArea();
    _safetyArea = std::move(next);
    return true;
}

bool MapTerrain::IsInSafetyArea(Vector3 pt) const { return _safetyArea && _safetyArea->IsInSafetyArea(pt); }

// Each point goes in as (z, x), the grid's order; swapping the pair would search a mirrored map.
std::string MapTerrain::FindPath(Vector3 sPt, Vector3 tPt) {
    _RequireGrid("FindPath");
    return RouteText(astar.FindPath(sPt.z, sPt.x, tPt.z, tPt.x));
}

bool MapTerrain::IsWalkable(Vector3 pt) const { return _grid && _grid->IsWalkable(pt.z, pt.x); }

bool MapTerrain::IsWalkRound(Vector3 pt) const {
    return _grid && _grid->CanWalkRound(_grid->toRow(pt.z), _grid->toCol(pt.x));
}

// True only when both points fall in one cell and that cell is walkable; no route is searched. One
// walkability test is enough because the cell is shared.
bool MapTerrain::CanWalkTo(Vector3 src, Vector3 to) const {
    if (!_grid) return false;
    if (_grid->toRow(src.z) != _grid->toRow(to.z) || _grid->toCol(src.x) != _grid->toCol(to.x)) return false;
    return _grid->IsWalkable(src.z, src.x);
}

bool MapTerrain::IsInSameGrid(Vector3 pos1, Vector3 pos2) const {
    const MapGrid& grid = _RequireGrid("IsInSameGrid");
    const auto& node = grid.getNode(pos1.z, pos1.x);
    // Cells are compared by pointer. The null test matters: two points that both have no cell
    // would otherwise compare equal.
    return node && node == grid.getNode(pos2.z, pos2.x);
}

std::int32_t MapTerrain::GetAreaId(Vector3 pos) const {
    const auto& node = _RequireGrid("GetAreaId").getNode(pos.z, pos.x);
    // -1 marks a position without a cell.
    return node ? node->areaid() : -1;
}

std::int32_t MapTerrain::GetPointAreaId(Vector3 pt) const { return _grid ? _grid->GetPointAreaId(pt.z, pt.x) : 0; }

// The result carries the row in x and the column in y, the reverse of world order; (-1, -1) means
// no cell.
Vector2 MapTerrain::GetGridPos(Vector3 pos) const {
    const auto& node = _RequireGrid("GetGridPos").getNode(pos.z, pos.x);
    if (!node) return Vector2(-1.0f, -1.0f);
    return Vector2(static_cast<float>(node->row()), static_cast<float>(node->col()));
}

bool MapTerrain::CheckInTerrain(Vector3 pt) const { return _RequireGrid("CheckInTerrain").CheckInTerrain(pt); }

Vector3 MapTerrain::GetWalkPoint(Vector3 spt, float angle, float dis) const {
    return SampleTerrainPosition(_RequireGrid("GetWalkPoint").GetWalkPoint(spt, angle, dis));
}

Vector3 MapTerrain::GetWalkPointNearest(Vector3 spt) const {
    const MapGrid& grid = _RequireGrid("GetWalkPointNearest");
    // A walkable point comes back unchanged, height included, without a cast.
    if (grid.IsWalkable(spt.z, spt.x)) return spt;
    const auto node = grid.GetWalkPointNearestNode(grid.toRow(spt.z), grid.toCol(spt.x));
    // No walkable cell found gives the world origin, so callers can't tell it from a real result
    // at (0, 0, 0).
    if (!node) return Vector3(0.0f, 0.0f, 0.0f);
    // Cell points are in grid order: a cell point of (12, 30) becomes world x 30, z 12. The height
    // of `spt` is only the start for sampling.
    return SampleTerrainPosition(Vector3(node->point().y, spt.y, node->point().x));
}

std::shared_ptr<GridNode> MapTerrain::GetWalkPointNearestNode(std::int32_t row, std::int32_t col) const {
    return _RequireGrid("GetWalkPointNearestNode").GetWalkPointNearestNode(row, col);
}

bool MapTerrain::IsPathWalkable(Vector3 pt, float radian, float distance) const {
    return _RequireGrid("IsPathWalkable").IsPathWalkable(pt, radian, distance);
}

std::int32_t MapTerrain::GetCanMoveAngel(Vector3 pt, std::int32_t angle, float speed) const {
    return _RequireGrid("GetCanMoveAngel").GetCanMoveAngel(pt.z, pt.x, angle, speed);
}

Vector3 MapTerrain::GetOffsetEnable(Vector3 pt, std::int32_t angle, float speed) const {
    return _RequireGrid("GetOffsetEnable").GetOffsetEnable(pt, angle, speed);
}

bool MapTerrain::Raycast(Vector3 pos, float& y) { return Raycast(pos, y, PhyLayer()); }

// Sets y in both cases: the height of the hit, or pos.y on a miss. The return value is what tells
// them apart.
bool MapTerrain::Raycast(Vector3 pos, float& y, std::int32_t layer) {
    RaycastHit hit;
    if (Physics::Raycast(pos, direction, hit, kRaycastLength, layer)) {
        y = hit.point.y;
        return true;
    }
    y = pos.y;
    return false;
}

namespace {
// The cast from the reference point of the walkable cell under `pt`, for
// ground that has a hole right below the point itself.
bool RaycastFromCell(Vector3 pt, float& y) {
    // Goes through the singleton because the sampling functions calling this are static.
    const auto& grid = MapTerrain::GetInstance().grid();
    if (!grid) return false;
    const auto& node = grid->getNode(pt.z, pt.x);
    if (!node || !node->walkable()) return false;
    return MapTerrain::Raycast(Vector3(node->point().y, kSampleLift, node->point().x), y);
}
}  // namespace

namespace {
// Matches "_phy" anywhere in the name and includes `t` itself, so a matching parent hides its
// matching children.
citadel::engine::Transform* FirstPhysicsMesh(citadel::engine::Transform* t) {
    if (t->gameObject()->name().find("_phy") != std::string::npos) return t;
    for (citadel::engine::Transform* child : t->children())
        if (auto* found = FirstPhysicsMesh(child)) return found;
    return nullptr;
}
}  // namespace

void MapTerrain::InitPhy() {
    // Cleared first, so a throw or a scene without a match leaves no mesh from an earlier scene
    // behind.
    phy = nullptr;
    auto* terrain = citadel::engine::GameObject::Find("Scene/Terrain");
    if (!terrain) throw citadel::ScriptError("InitPhy: the scene has no object at \"Scene/Terrain\"");
    citadel::engine::Transform* mesh = FirstPhysicsMesh(terrain->transform());
    if (!mesh) return;
    phy = mesh;
    // Read before the move: a mesh at local y 3 gives phyPos.y 3 and phyUpPos.y 13.
    phyPos = mesh->localPosition();
    phyUpPos = phyPos + Vector3(0.0f, 10.0f, 0.0f);
    mesh->SetLocalPosition(phyUpPos);
}

// The overloads narrow step by step, from component to object to object with a point, and the last
// one moves it. Objects that are not alive are skipped silently.
void MapTerrain::SampleTerrainPositionAndSetPos(citadel::engine::Component* co) {
    if (citadel::engine::Object::IsAlive(co)) SampleTerrainPositionAndSetPos(co->gameObject());
}

void MapTerrain::SampleTerrainPositionAndSetPos(citadel::engine::Component* co, Vector3 pt) {
    if (citadel::engine::Object::IsAlive(co)) SampleTerrainPositionAndSetPos(co->gameObject(), pt);
}

void MapTerrain::SampleTerrainPositionAndSetPos(citadel::engine::GameObject* go) {
    if (citadel::engine::Object::IsAlive(go)) SampleTerrainPositionAndSetPos(go, go->transform()->position());
}

void MapTerrain::SampleTerrainPositionAndSetPos(citadel::engine::GameObject* go, Vector3 pt) {
    if (citadel::engine::Object::IsAlive(go)) go->transform()->SetPosition(SampleTerrainPosition(pt));
}

// Only the height changes; x and z stay those of `pt`, even when the height comes from the cell's
// reference point. A point at y 10 casts from 210 and reaches down to -1790. If both casts fail,
// `pt` is returned as it came. hitOrigin is a shared static that each call overwrites.
Vector3 MapTerrain::SampleTerrainPosition(Vector3 pt) {
    hitOrigin = Vector3(pt.x, pt.y + kSampleLift, pt.z);
    float y = 0;
    if (Raycast(hitOrigin, y)) return Vector3(pt.x, y, pt.z);
    if (RaycastFromCell(pt, y)) return Vector3(pt.x, y, pt.z);
    return pt;
}

// Unlike SampleTerrainPosition, the first cast starts at `pos` itself with no lift, so ground
// above it is not found that way.
bool MapTerrain::RaycastGrid(Vector3 pos, float& y) {
    if (Raycast(pos, y)) return true;
    if (RaycastFromCell(pos, y)) return true;
    // Needed because a missed cast from the cell leaves y at its own start height, 200.
    y = pos.y;
    return false;
}

}  // namespace GameFramework
