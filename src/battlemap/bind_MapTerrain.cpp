/*
 * Exposes the battle map to Lua under its C++ names. Scripts get the object from GetInstance, as
 * no constructor is bound, then load a terrain before its gates and zone and ask their questions.
 * Static helpers are registered with Function and need no instance, while Method entries run on
 * one.
 */
#include "battlemap/MapTerrain.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

// Reset, SetTerrainsSource and GetTerrainsData are not bound here, so this binding gives scripts
// no way to change where map data comes from or to drop the grid directly.
void GameFramework::Bind_MapTerrain(citadel::lua::LuaState& state) {
    using citadel::engine::Component;
    using citadel::engine::GameObject;
    using citadel::engine::Vector3;
    // Raycast and SampleTerrainPositionAndSetPos are overloaded, so each registration casts to one
    // exact signature; a bare member name would be ambiguous and not compile. A changed signature
    // has to be changed in its cast too. `grid` has a getter and no setter, which leaves replacing
    // the grid to InitTerrain.
    citadel::lua::Namespace(state, "GameFramework")
        .Class<MapTerrain>("MapTerrain")
        .Constant("OBSTACLE_FLG", MapTerrain::OBSTACLE_FLG)
        .Constant("SAFETYAREA_FLG", MapTerrain::SAFETYAREA_FLG)
        .Constant("GRASS_FLG", MapTerrain::GRASS_FLG)
        .Constant("AREAID_FLG", MapTerrain::AREAID_FLG)
        .Function("GetInstance", &MapTerrain::GetInstance)
        .Method("InitTerrain", &MapTerrain::InitTerrain)
        .Method("InitObstacle", &MapTerrain::InitObstacle)
        .Method("ChangeObstacleState", &MapTerrain::ChangeObstacleState)
        .Method("InitSafetyArea", &MapTerrain::InitSafetyArea)
        .Method("IsInSafetyArea", &MapTerrain::IsInSafetyArea)
        .Method("FindPath", &MapTerrain::FindPath)
        .Method("IsWalkable", &MapTerrain::IsWalkable)
        .Method("IsWalkRound", &MapTerrain::IsWalkRound)
        .Method("CanWalkTo", &MapTerrain::CanWalkTo)
        .Method("IsInSameGrid", &MapTerrain::IsInSameGrid)
        .Method("GetAreaId", &MapTerrain::GetAreaId)
        .Method("GetPointAreaId", &MapTerrain::GetPointAreaId)
        .Method("GetGridPos", &MapTerrain::GetGridPos)
        .Method("CheckInTerrain", &MapTerrain::CheckInTerrain)
        .Method("GetWalkPoint", &MapTerrain::GetWalkPoint)
        .Method("GetWalkPointNearest", &MapTerrain::GetWalkPointNearest)
        .Method("GetWalkPointNearestNode", &MapTerrain::GetWalkPointNearestNode)
        .Method("IsPathWalkable", &MapTerrain::IsPathWalkable)
        .Method("GetCanMoveAngel", &MapTerrain::GetCanMoveAngel)
        .Method("GetOffsetEnable", &MapTerrain::GetOffsetEnable)
        .Function("InitPhy", &MapTerrain::InitPhy)
        .Function("SampleTerrainPosition", &MapTerrain::SampleTerrainPosition)
        .Function("Raycast", static_cast<bool (*)(Vector3, float&)>(&MapTerrain::Raycast))
        .Function("Raycast", static_cast<bool (*)(Vector3, float&, std::int32_t)>(&MapTerrain::Raycast))
        .Function("RaycastGrid", &MapTerrain::RaycastGrid)
        .Function("SampleTerrainPositionAndSetPos",
                  static_cast<void (*)(Component*, Vector3)>(&MapTerrain::SampleTerrainPositionAndSetPos))
        .Function("SampleTerrainPositionAndSetPos",
                  static_cast<void (*)(GameObject*, Vector3)>(&MapTerrain::SampleTerrainPositionAndSetPos))
        .Function("SampleTerrainPositionAndSetPos",
                  static_cast<void (*)(Component*)>(&MapTerrain::SampleTerrainPositionAndSetPos))
        .Function("SampleTerrainPositionAndSetPos",
                  static_cast<void (*)(GameObject*)>(&MapTerrain::SampleTerrainPositionAndSetPos))
        .Property("grid", [](const MapTerrain& self) { return self.grid(); });
}
