// The scripts' door to the battle map: one per process, holding the current
// grid, its path finder, the gates and the safety zone, and answering
// position questions in world coordinates (world x = grid y, world z =
// grid x).
//
// Map data comes by asset name from the "Terrains/Terrains" content (see
// SetTerrainsSource). Loading is transactional: a failed terrain, obstacle
// or safety load throws citadel::ScriptError and leaves the grid, the gates
// and the zone exactly as they were.
//
// Without a grid IsWalkable, IsWalkRound and CanWalkTo answer false and
// GetPointAreaId 0; every other grid query throws citadel::ScriptError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "battlemap/AStar.h"
#include "battlemap/MapGrid.h"
#include "battlemap/MapObstacle.h"
#include "battlemap/MapSafetyArea.h"
#include "platform/bundle/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector.h"

namespace GameFramework {

class MapTerrain {
public:
    static inline const std::string OBSTACLE_FLG = "_obstacle";
    static inline const std::string SAFETYAREA_FLG = "_safety";
    static inline const std::string GRASS_FLG = "_grass";
    static inline const std::string AREAID_FLG = "_areaid";
    static inline const std::string TERRAINS_PATH = "Terrains/Terrains";

    // Bytes of a named map asset, or nothing when it is missing.
    using DataSource = std::function<std::optional<std::string>(const std::string& assetName)>;
    // Where map assets come from: by default the asset manager's
    // "Terrains/Terrains" bundle (nothing without an asset manager); tools
    // and tests may read files instead. An empty source restores the default.

    static MapTerrain& GetInstance();

    static void SetTerrainsSource(DataSource source);
    std::optional<std::string> GetTerrainsData(const std::string& tName) const;
    // Map data ships as binary text assets: files without an extension, or
    // ".bytes" / ".txt" ones.
    static bool IsTextAsset(const citadel::bundle::Asset& asset);

    void InitTerrain(const std::string& terrainFile);
    bool InitObstacle(const std::string& curMapSceneId);
    void ChangeObstacleState(std::int32_t id, bool open);
    bool InitSafetyArea(const std::string& curMapSceneId);
    bool IsInSafetyArea(citadel::engine::Vector3 pt) const;

    std::string FindPath(citadel::engine::Vector3 sPt, citadel::engine::Vector3 tPt);
    bool IsWalkable(citadel::engine::Vector3 pt) const;
    bool IsWalkRound(citadel::engine::Vector3 pt) const;
    bool CanWalkTo(citadel::engine::Vector3 src, citadel::engine::Vector3 to) const;
    bool IsInSameGrid(citadel::engine::Vector3 pos1, citadel::engine::Vector3 pos2) const;
    std::int32_t GetAreaId(citadel::engine::Vector3 pos) const;
    std::int32_t GetPointAreaId(citadel::engine::Vector3 pt) const;
    citadel::engine::Vector2 GetGridPos(citadel::engine::Vector3 pos) const;
    bool CheckInTerrain(citadel::engine::Vector3 pt) const;
    citadel::engine::Vector3 GetWalkPoint(citadel::engine::Vector3 spt, float angle, float dis) const;
    citadel::engine::Vector3 GetWalkPointNearest(citadel::engine::Vector3 spt) const;
    std::shared_ptr<GridNode> GetWalkPointNearestNode(std::int32_t row, std::int32_t col) const;
    bool IsPathWalkable(citadel::engine::Vector3 pt, float radian, float distance) const;
    std::int32_t GetCanMoveAngel(citadel::engine::Vector3 pt, std::int32_t angle, float speed) const;
    citadel::engine::Vector3 GetOffsetEnable(citadel::engine::Vector3 pt, std::int32_t angle, float speed) const;

    // Finds the first object under "Scene/Terrain" (depth first, parent
    // before children) whose name contains "_phy" and lifts it by 10 units
    // (local space). Throws citadel::ScriptError without "Scene/Terrain".
    static void InitPhy();
    static citadel::engine::Vector3 SampleTerrainPosition(citadel::engine::Vector3 pt);
    // Puts the object (when it exists) on the ground at `pt`, or at its own
    // current world position when no point is given.
    static void SampleTerrainPositionAndSetPos(citadel::engine::Component* co);
    static void SampleTerrainPositionAndSetPos(citadel::engine::Component* co, citadel::engine::Vector3 pt);
    static void SampleTerrainPositionAndSetPos(citadel::engine::GameObject* go);
    static void SampleTerrainPositionAndSetPos(citadel::engine::GameObject* go, citadel::engine::Vector3 pt);
    static bool Raycast(citadel::engine::Vector3 pos, float& y);
    static bool Raycast(citadel::engine::Vector3 pos, float& y, std::int32_t layer);
    static bool RaycastGrid(citadel::engine::Vector3 pos, float& y);

    // The ground layer mask (AssetConst::PHY_LAYER).
    static std::int32_t PhyLayer();

    const std::shared_ptr<MapGrid>& grid() const { return _grid; }
    const std::shared_ptr<MapObstacle>& obstacle() const { return _obstacle; }
    const std::shared_ptr<MapSafetyArea>& safetyArea() const { return _safetyArea; }
    AStar astar;

    static inline citadel::engine::Handle<citadel::engine::Transform> phy;
    static inline citadel::engine::Vector3 phyPos;
    static inline citadel::engine::Vector3 phyUpPos;
    static inline citadel::engine::Vector3 hitOrigin;
    static inline const citadel::engine::Vector3 direction{0.0f, -1.0f, 0.0f};

    // Back to the state after start: no grid, gates or zone (a new session).
    void Reset();

private:
    MapTerrain() = default;
    const MapGrid& _RequireGrid(const char* operation) const;
    void _DropObstacle();
    void _DropSafetyArea();

    std::shared_ptr<MapGrid> _grid;
    std::shared_ptr<MapObstacle> _obstacle;
    std::shared_ptr<MapSafetyArea> _safetyArea;
};

}  // namespace GameFramework
