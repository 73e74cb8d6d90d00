/*
 * Checks a MapTerrain singleton by loading small maps, gates and safety zones from memory and
 * asking it about world positions. A test stores bytes in the fixture's assets table under a name
 * such as "s_obstacle", and the terrain reads them back through the source callback the fixture
 * installs. InitTerrain comes before InitObstacle and InitSafetyArea, because a successful terrain
 * load drops the gates and zone held so far. Tests about height also place box colliders in the
 * engine for downward casts to hit. The terrain and the engine outlive a single test, so the
 * fixture resets both before and after.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "battlemap/MapFixtures.h"
#include "battlemap/MapTerrain.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics.h"
#include "platform/engine/ScriptError.h"
#include "support/LogCapture.h"

namespace GameFramework {
namespace {

using citadel::ScriptError;
using citadel::engine::BoxCollider;
using citadel::engine::GameObject;
using citadel::engine::LayerMask;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
using testing::MapFromPicture;

// The layer the ground mask selects (the asset constants fix the mask once,
// from whatever the layer table held then).
int PhyLayerIndex() { return std::countr_zero(static_cast<std::uint32_t>(MapTerrain::PhyLayer())); }
// SetLayer takes a layer index while PhyLayer() gives a bit mask, so the position of the lowest
// set bit is used: a mask of 0x100 would give 8.
const int kPhy = PhyLayerIndex();

// A fresh engine and a map terrain fed from an in-memory asset table.
class MapTerrainTest : public ::testing::Test {
protected:
    // The callback captures this fixture, so it is valid just as long as the fixture lives; the
    // destructor has to take it out again.
    MapTerrainTest() {
        citadel::engine::ResetEngine();
        terrain.Reset();
        // An unknown name yields an empty optional, which is how the tests below stage a missing
        // asset.
        MapTerrain::SetTerrainsSource([this](const std::string& name) -> std::optional<std::string> {
            const auto found = assets.find(name);
            if (found == assets.end()) return std::nullopt;
            return found->second;
        });
    }
    // Clearing the source matters because the singleton would otherwise keep a callback pointing
    // at a destroyed fixture.
    ~MapTerrainTest() override {
        terrain.Reset();
        MapTerrain::SetTerrainsSource(nullptr);
        citadel::engine::ResetEngine();
    }

    // Each string is one grid row (world z) and each character one column (world x): '#' is
    // blocked, '.' is open in area 0, and a digit is open in that area. Offsets are in hundredths,
    // so 1000 means 10 world units. Nothing is loaded until InitTerrain is called with the name.
    void AddMap(const std::string& name, const std::vector<std::string>& lines, std::int32_t ox = 0,
                std::int32_t oy = 0) {
        const auto map = MapFromPicture(lines, ox, oy);
        assets[name] = map.terrain;
        assets[name + "_areaid"] = map.areas;
    }

    // A ground slab of the given top height covering world x in [x0, x1], z in [z0, z1].
    static GameObject* Ground(const std::string& name, float x0, float x1, float z0, float z1, float top,
                              int layer) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        // The box is 1 high and centred on its object, so the centre sits half a unit below the
        // wanted surface: top 3 gives centre 2.5 and a box from 2 to 3.
        go->transform()->SetPosition(Vector3((x0 + x1) / 2, top - 0.5f, (z0 + z1) / 2));
        auto* box = go->AddComponent<BoxCollider>();
        box->size = Vector3(x1 - x0, 1.0f, z1 - z0);
        return go;
    }

    citadel::testing::LogCapture log;
    std::map<std::string, std::string> assets;
    MapTerrain& terrain = MapTerrain::GetInstance();
};

// Vector3 queries use z for the row and x for the column, with the offsets subtracted first. A
// swap of the axes would go unnoticed on a square map without offsets, hence the 2 by 4 picture
// with two different offsets.
TEST_F(MapTerrainTest, WorldPositionsSwapIntoGridCoordinates) {
    // 2 rows (world z) by 4 columns (world x), offsets x 10, y 20.
    AddMap("m", {"..#.", "...."}, 1000, 2000);
    terrain.InitTerrain("m");
    // World (x = 22, z = 10) is grid (10, 22): row 0, column 2, blocked.
    EXPECT_FALSE(terrain.IsWalkable(Vector3(22.0f, 0.0f, 10.0f)));
    EXPECT_TRUE(terrain.IsWalkable(Vector3(22.0f, 0.0f, 11.0f)));
    // Positions round to the nearest cell: z 10.6 - 10 = 0.6 gives row 1, and x 23.2 - 20 = 3.2
    // gives column 3. Height plays no part.
    EXPECT_EQ(terrain.GetGridPos(Vector3(23.2f, 5.0f, 10.6f)), Vector2(1, 3));
    // Here x 10 lies ten columns before the grid's first, and a position without a cell answers
    // (-1, -1).
    EXPECT_EQ(terrain.GetGridPos(Vector3(10.0f, 0.0f, 10.0f)), Vector2(-1, -1));
    EXPECT_EQ(terrain.GetAreaId(Vector3(22.0f, 0.0f, 10.0f)), -1);
    EXPECT_EQ(terrain.GetAreaId(Vector3(22.0f, 0.0f, 11.0f)), 0);
    // Both points round to x 21, z 11. In the next check 21.6 rounds to 22, so the cells differ
    // although the points are barely farther apart.
    EXPECT_TRUE(terrain.IsInSameGrid(Vector3(20.6f, 0, 10.6f), Vector3(21.4f, 0, 11.4f)));
    EXPECT_FALSE(terrain.IsInSameGrid(Vector3(20.6f, 0, 10.6f), Vector3(21.6f, 0, 11.4f)));
    // Both end cells are open, yet the walk of one unit is refused. The shorter walk after it
    // starts and ends in the same cell and is accepted.
    EXPECT_FALSE(terrain.CanWalkTo(Vector3(20.0f, 0, 10.0f), Vector3(21.0f, 0, 10.0f)));
    EXPECT_TRUE(terrain.CanWalkTo(Vector3(20.0f, 0, 10.0f), Vector3(20.2f, 0, 10.3f)));
    // The route text prints world x first: from world (20, 10) to (23, 11).
    const std::string route = terrain.FindPath(Vector3(20.0f, 0, 10.0f), Vector3(23.0f, 0, 11.0f));
    // Route text is also in hundredths, so x 23, y 0, z 11 reads 2300,0,1100. Just the ending is
    // compared, which leaves the points in between free.
    EXPECT_TRUE(route.ends_with("2300,0,1100")) << route;
}

// A blocked character creates no cell, so this grid is loaded but holds none. Queries must then
// give their "nothing here" answers instead of raising, as several do when no grid is loaded at
// all.
TEST_F(MapTerrainTest, EmptyGridAnswersNoCellEverywhere) {
    AddMap("empty", {"##", "##"});
    terrain.InitTerrain("empty");
    const Vector3 p(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(terrain.IsWalkable(p));
    EXPECT_FALSE(terrain.IsWalkRound(p));
    EXPECT_EQ(terrain.GetAreaId(p), -1);
    EXPECT_EQ(terrain.GetGridPos(p), Vector2(-1, -1));
    // The no-answer value differs between the two area queries: 0 here, -1 from GetAreaId.
    EXPECT_EQ(terrain.GetPointAreaId(p), 0);
    EXPECT_EQ(terrain.FindPath(p, Vector3(0, 0, 0)), "");
    // When no walkable cell exists the result is the zero vector, not the input; the height of 4
    // is lost as well.
    EXPECT_EQ(terrain.GetWalkPointNearest(Vector3(1, 4, 1)), Vector3(0, 0, 0));
}

// The fixture's Reset leaves no grid. Callers depend on this split: the first five queries may be
// asked before a map is loaded, the others raise ScriptError.
TEST_F(MapTerrainTest, WithoutAGridSomeQueriesAnswerFalseAndTheRestRaise) {
    const Vector3 p(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(terrain.IsWalkable(p));
    EXPECT_FALSE(terrain.IsWalkRound(p));
    EXPECT_FALSE(terrain.CanWalkTo(p, p));
    EXPECT_EQ(terrain.GetPointAreaId(p), 0);
    EXPECT_FALSE(terrain.IsInSafetyArea(p));
    EXPECT_THROW(terrain.FindPath(p, p), ScriptError);
    EXPECT_THROW(terrain.GetAreaId(p), ScriptError);
    EXPECT_THROW(terrain.GetGridPos(p), ScriptError);
    EXPECT_THROW(terrain.IsInSameGrid(p, p), ScriptError);
    EXPECT_THROW(terrain.CheckInTerrain(p), ScriptError);
    EXPECT_THROW(terrain.GetWalkPoint(p, 0.0f, 1.0f), ScriptError);
    EXPECT_THROW(terrain.GetWalkPointNearest(p), ScriptError);
    EXPECT_THROW(terrain.GetWalkPointNearestNode(0, 0), ScriptError);
    EXPECT_THROW(terrain.IsPathWalkable(p, 0.0f, 1.0f), ScriptError);
    EXPECT_THROW(terrain.GetCanMoveAngel(p, 0, 1.0f), ScriptError);
    EXPECT_THROW(terrain.GetOffsetEnable(p, 0, 1.0f), ScriptError);
}

// A load must be all or nothing: each bad asset raises, and afterwards the old grid, gates and
// zone still answer. A loader that replaced its state while still parsing would fail here.
TEST_F(MapTerrainTest, FailedTerrainLoadKeepsTheCurrentMapGatesAndZone) {
    AddMap("good", {"....", "....", "...."});
    assets["scene_obstacle"] = testing::ObstacleBytes({{7, {{1, 1}}}});
    // The arguments are centre x, y, z, radius, lowest x and z, then the exclusive upper x and z.
    // This zone spans x 0..1 and z 0..1, so it carries a single flag byte.
    assets["scene_safety"] = testing::SafetyBytes(0, 0, 0, 5, 0, 0, 1, 1, "\x01");
    terrain.InitTerrain("good");
    ASSERT_TRUE(terrain.InitObstacle("scene"));
    ASSERT_TRUE(terrain.InitSafetyArea("scene"));
    // Kept to tell by identity whether a later load replaced the grid.
    const auto grid = terrain.grid();

    EXPECT_THROW(terrain.InitTerrain("missing"), ScriptError);
    assets["short"] = std::string(10, '\0');
    EXPECT_THROW(terrain.InitTerrain("short"), ScriptError);
    AddMap("few", {"..", ".."});
    // The terrain half stays whole and just the area table is cut, so one good asset of the pair
    // must not be enough to switch maps.
    assets["few_areaid"] = assets["few_areaid"].substr(0, 6);
    EXPECT_THROW(terrain.InitTerrain("few"), ScriptError);

    EXPECT_EQ(terrain.grid(), grid);
    EXPECT_NE(terrain.obstacle(), nullptr);
    EXPECT_TRUE(terrain.IsInSafetyArea(Vector3(0.5f, 0, 0.5f)));

    // The counterpart: a load that succeeds replaces the grid and discards the gates and zone that
    // belonged to the former map.
    AddMap("next", {"..", ".."});
    terrain.InitTerrain("next");
    EXPECT_NE(terrain.grid(), grid);
    EXPECT_EQ(terrain.obstacle(), nullptr);
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(0.5f, 0, 0.5f)));
}

TEST_F(MapTerrainTest, GatesOpenCloseAndReloadOpenOverBlockedCells) {
    AddMap("m", {
                    ".....",
                    ".....",
                    "..#..",
                    ".....",
                });
    terrain.InitTerrain("m");
    // Cells are given as row, column. Gate 3 covers (2, 2), which the picture blocks, and (2, 3),
    // which it leaves open, so both kinds go through the same open and close steps.
    assets["s_obstacle"] = testing::ObstacleBytes({{3, {{2, 2}, {2, 3}}}, {9, {{0, 0}}}});
    ASSERT_TRUE(terrain.InitObstacle("s"));
    // This reference belongs to the gate set loaded now; the checks after the reload below fetch
    // infos() afresh.
    const auto& gates = terrain.obstacle()->infos();
    ASSERT_EQ(gates.size(), 2u);
    // The empty cell (2, 2) exists now and is walkable; the gate starts open.
    EXPECT_TRUE(terrain.IsWalkable(Vector3(2.0f, 0, 2.0f)));
    EXPECT_EQ(gates.at(3)->ToString(), "[ObstacleInfo:id=3,num=2,isOpen=True]");
    EXPECT_EQ(terrain.obstacle()->ToString(),
              "[ObstacleInfo:id=3,num=2,isOpen=True],[ObstacleInfo:id=9,num=1,isOpen=True],");
    // A gate holds the grid's own cells in file order, not copies, which is why changing a gate's
    // state shows up in IsWalkable.
    EXPECT_EQ(gates.at(3)->obstacles[1], terrain.grid()->getNodeBy(2, 3));

    terrain.ChangeObstacleState(3, false);
    EXPECT_FALSE(terrain.IsWalkable(Vector3(2.0f, 0, 2.0f)));
    EXPECT_FALSE(terrain.IsWalkable(Vector3(3.0f, 0, 2.0f)));
    EXPECT_FALSE(gates.at(3)->isOpen);
    terrain.ChangeObstacleState(42, true);  // unknown gate: nothing changes
    EXPECT_FALSE(terrain.IsWalkable(Vector3(3.0f, 0, 2.0f)));

    // Reload: the gate reads open again while its cells stay blocked.
    ASSERT_TRUE(terrain.InitObstacle("s"));
    EXPECT_TRUE(terrain.obstacle()->infos().at(3)->isOpen);
    EXPECT_FALSE(terrain.IsWalkable(Vector3(3.0f, 0, 2.0f)));
    // Setting the state explicitly brings cells and flag back into agreement after the reload.
    terrain.ChangeObstacleState(3, true);
    EXPECT_TRUE(terrain.IsWalkable(Vector3(3.0f, 0, 2.0f)));

    // A missing asset drops the set.
    EXPECT_FALSE(terrain.InitObstacle("other"));
    EXPECT_EQ(terrain.obstacle(), nullptr);
    // With no gate set loaded the call must simply return; the test passes if nothing is raised.
    terrain.ChangeObstacleState(3, false);
}

// Loading a gate creates a cell where the map had none, so a reader that applied records one by
// one would leave traces when a later record is bad. Cell (1, 2) is blocked in the picture and
// serves as the tell-tale.
TEST_F(MapTerrainTest, MalformedGateDataLeavesGridAndGatesUntouched) {
    AddMap("m", {"...", "..#", "..."});
    terrain.InitTerrain("m");
    assets["s_obstacle"] = testing::ObstacleBytes({{1, {{0, 0}}}});
    ASSERT_TRUE(terrain.InitObstacle("s"));
    const auto gates = terrain.obstacle();
    std::string counted = testing::ObstacleBytes({{2, {{1, 2}}}});
    std::string hugeCount;
    testing::PutInt32(hugeCount, 5);
    // The header claims the largest 32-bit count with no cells behind it. The count has to be
    // checked against the bytes left, without a multiplication that could overflow, before
    // anything is read or allocated.
    testing::PutInt32(hugeCount, 0x7fffffff);
    std::string negative;
    testing::PutInt32(negative, 5);
    testing::PutInt32(negative, -1);
    // Four of these start with a complete, valid record for gate 2 and go wrong afterwards: the
    // outside cell, the repeated id, the cut header and the oversized count. They catch a reader
    // that applies records before the whole file has parsed.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cell outside the grid", testing::ObstacleBytes({{2, {{1, 2}}}, {4, {{3, 0}}}})},
        {"repeated gate id", testing::ObstacleBytes({{2, {{1, 2}}}, {2, {{0, 1}}}})},
        {"record cut short", counted.substr(0, counted.size() - 3)},
        {"header cut short", counted + "\x01\x02"},
        {"count larger than the data", counted + hugeCount},
        {"negative count", negative},
    };
    for (const auto& [what, data] : cases) {
        assets["bad_obstacle"] = data;
        EXPECT_THROW(terrain.InitObstacle("bad"), ScriptError) << what;
        EXPECT_EQ(terrain.obstacle(), gates) << what;
        EXPECT_EQ(terrain.grid()->getNodeBy(1, 2), nullptr) << what << ": no stray cell from a half-read file";
    }
}

TEST_F(MapTerrainTest, SafetyZoneTestsMarkedPointsAfterTheRadiusCheck) {
    AddMap("m", {"..", ".."});
    terrain.InitTerrain("m");
    // Centre (10, 0, 10), radius 3, x 8..10, z 9..10: flags for (8,9) (9,9).
    assets["s_safety"] = testing::SafetyBytes(10, 0, 10, 3, 8, 9, 10, 10, std::string("\x01\x02", 2));
    ASSERT_TRUE(terrain.InitSafetyArea("s"));
    // The two flag bytes are 1 and 2 and just one point results, so a flag of 2 does not mark its
    // cell.
    ASSERT_EQ(terrain.safetyArea()->points().size(), 1u);
    EXPECT_EQ(terrain.safetyArea()->points()[0], Vector3(8, 0, 9));
    // A point matches when it is less than 1 away on x and on z separately; height is ignored.
    // Here both offsets are 0.99 from (8, 9).
    EXPECT_TRUE(terrain.IsInSafetyArea(Vector3(8.99f, 50.0f, 9.99f)));
    EXPECT_TRUE(terrain.IsInSafetyArea(Vector3(7.01f, 0.0f, 8.01f)));
    // The offset on x is exactly 1, which no longer counts; the next check does the same on z.
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(9.0f, 0.0f, 9.0f)));
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(8.0f, 0.0f, 10.0f)));
    // Far from the centre along z only: still scanned, and no point is near.
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(8.0f, 0.0f, 100.0f)));

    // A far centre rejects along both axes before the scan.
    assets["far_safety"] = testing::SafetyBytes(100, 0, 100, 3, 8, 9, 9, 10, "\x01");
    // The query stands right on the marked point (8, 9), but it is 92 and 91 away from the centre
    // with a radius of 3, so it is turned down before the points are looked at.
    ASSERT_TRUE(terrain.InitSafetyArea("far"));
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(8.0f, 0.0f, 9.0f)));
    // Within the radius along x only: the scan decides.
    assets["x_safety"] = testing::SafetyBytes(8, 0, 100, 3, 8, 9, 9, 10, "\x01");
    ASSERT_TRUE(terrain.InitSafetyArea("x"));
    EXPECT_TRUE(terrain.IsInSafetyArea(Vector3(8.0f, 0.0f, 9.0f)));

    // Lower and upper x are both 5, so the area has no cells and needs no flags. Such a zone loads
    // successfully and contains nothing.
    assets["empty_safety"] = testing::SafetyBytes(0, 0, 0, 3, 5, 5, 5, 9, "");
    ASSERT_TRUE(terrain.InitSafetyArea("empty"));
    EXPECT_TRUE(terrain.safetyArea()->points().empty());
    EXPECT_FALSE(terrain.IsInSafetyArea(Vector3(5, 0, 5)));

    const auto zone = terrain.safetyArea();
    // One byte less than eight four-byte values need.
    assets["short_safety"] = std::string(31, '\0');
    // EXPECT_THROW would not look at the message, and the text is part of what is checked here.
    try {
        terrain.InitSafetyArea("short");
        ADD_FAILURE() << "a short header must raise";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "SafetyArea init error!");
    }
    // A 2 by 2 area needs four flags and gets three.
    assets["cells_safety"] = testing::SafetyBytes(0, 0, 0, 3, 0, 0, 2, 2, "\x01\x01\x01");
    EXPECT_THROW(terrain.InitSafetyArea("cells"), ScriptError);
    // Each side is 4294967295 long, which wraps to -1 in 32 bits, and -1 times -1 is 1, exactly
    // the number of flag bytes supplied. The sizes therefore have to be computed in a wider type
    // for this to be rejected.
    assets["overflow_safety"] = testing::SafetyBytes(0, 0, 0, 3, -2147483647 - 1, -2147483647 - 1, 2147483647,
                                                     2147483647, "\x01");
    EXPECT_THROW(terrain.InitSafetyArea("overflow"), ScriptError);
    EXPECT_EQ(terrain.safetyArea(), zone);

    // A missing asset is not an error: it returns false and clears the zone, whereas the malformed
    // ones above raised and kept it.
    EXPECT_FALSE(terrain.InitSafetyArea("none"));
    EXPECT_EQ(terrain.safetyArea(), nullptr);
}

TEST_F(MapTerrainTest, HeightSamplingFallsBackToTheCellOverAHole) {
    AddMap("m", {"....", "....", "....", "...."});
    terrain.InitTerrain("m");
    // Ground at height 3 everywhere except a hole over world x in (1.2, 1.8).
    Ground("west", -0.5f, 1.2f, -0.5f, 3.5f, 3.0f, kPhy);
    Ground("east", 1.8f, 3.5f, -0.5f, 3.5f, 3.0f, kPhy);
    // This slab is higher and covers the hole too, so any result of 9 from a default cast would
    // mean the layer mask was ignored.
    Ground("other layer", -0.5f, 3.5f, -0.5f, 3.5f, 9.0f, 0);

    EXPECT_EQ(MapTerrain::SampleTerrainPosition(Vector3(0.5f, 0.0f, 0.5f)), Vector3(0.5f, 3.0f, 0.5f));
    // Over the hole the cast from the walkable cell's reference point (world x 1) finds the ground.
    EXPECT_EQ(MapTerrain::SampleTerrainPosition(Vector3(1.4f, 0.0f, 2.0f)), Vector3(1.4f, 3.0f, 2.0f));
    // The recorded origin keeps the requested x and z at height 200, even though the ground was
    // found from the cell's reference point.
    EXPECT_EQ(MapTerrain::hitOrigin, Vector3(1.4f, 200.0f, 2.0f));
    // Off the grid and off the ground: unchanged.
    EXPECT_EQ(MapTerrain::SampleTerrainPosition(Vector3(50.0f, 1.0f, 50.0f)), Vector3(50.0f, 1.0f, 50.0f));

    float y = -1.0f;
    EXPECT_TRUE(MapTerrain::Raycast(Vector3(0.0f, 10.0f, 0.0f), y));
    EXPECT_FLOAT_EQ(y, 3.0f);
    // A miss still writes y, setting it to the height of the origin, here 10.
    EXPECT_FALSE(MapTerrain::Raycast(Vector3(1.5f, 10.0f, 0.0f), y));
    EXPECT_FLOAT_EQ(y, 10.0f);
    EXPECT_TRUE(MapTerrain::Raycast(Vector3(1.5f, 10.0f, 0.0f), y, LayerMask::GetMask({"Default"})));
    EXPECT_FLOAT_EQ(y, 9.0f);
    // Casts go downwards, so ground at 3 is not found from a start at 2.
    EXPECT_FALSE(MapTerrain::Raycast(Vector3(0.0f, 2.0f, 0.0f), y));  // ground above the origin
    // Position x 1.4 is over the hole but rounds to column 1, where there is ground. The later
    // call with z 9 has no cell to cast from and fails.
    EXPECT_TRUE(MapTerrain::RaycastGrid(Vector3(1.4f, 10.0f, 1.0f), y));
    EXPECT_FLOAT_EQ(y, 3.0f);
    EXPECT_FALSE(MapTerrain::RaycastGrid(Vector3(1.4f, 10.0f, 9.0f), y));
    EXPECT_TRUE(terrain.CheckInTerrain(Vector3(0.0f, 0.0f, 0.0f)));
    // There is no fallback to a cell here: x 1.5 is in the hole, so the answer is false.
    EXPECT_FALSE(terrain.CheckInTerrain(Vector3(1.5f, 0.0f, 0.0f)));
}

// Without the scene objects InitPhy raises. With them it searches depth first, so the mesh nested
// under the first child wins over "ground_phy", which is closer to the root but comes later.
TEST_F(MapTerrainTest, InitPhyLiftsTheFirstPhysicsMeshUnderTheTerrain) {
    EXPECT_THROW(MapTerrain::InitPhy(), ScriptError);
    GameObject* scene = GameObject::Create("Scene");
    GameObject* root = GameObject::Create("Terrain");
    root->transform()->SetParent(scene->transform());
    GameObject* art = GameObject::Create("rocks");
    art->transform()->SetParent(root->transform());
    GameObject* nested = GameObject::Create("rocks_phy_inner");
    nested->transform()->SetParent(art->transform());
    GameObject* later = GameObject::Create("ground_phy");
    later->transform()->SetParent(root->transform());
    // The parents all sit at the origin, so this local position is also the world position. With a
    // box 1 high the surface is at 2 + 0.5 = 2.5.
    nested->transform()->SetLocalPosition(Vector3(1, 2, 3));
    nested->SetLayer(kPhy);
    nested->AddComponent<BoxCollider>()->size = Vector3(10, 1, 10);

    float y = 0;
    EXPECT_TRUE(MapTerrain::Raycast(Vector3(1, 50, 3), y));
    EXPECT_FLOAT_EQ(y, 2.5f);
    // The mesh moves up by 10, from y 2 to 12, taking its surface to 12.5; phyPos keeps the height
    // it had before.
    MapTerrain::InitPhy();
    EXPECT_EQ(MapTerrain::phy.Get(), nested->transform());
    EXPECT_EQ(MapTerrain::phyPos, Vector3(1, 2, 3));
    EXPECT_EQ(MapTerrain::phyUpPos, Vector3(1, 12, 3));
    EXPECT_EQ(nested->transform()->localPosition(), Vector3(1, 12, 3));
    EXPECT_TRUE(MapTerrain::Raycast(Vector3(1, 50, 3), y));
    EXPECT_FLOAT_EQ(y, 12.5f);

    GameObject* unit = GameObject::Create("unit");
    unit->transform()->SetPosition(Vector3(1, 0, 3));
    MapTerrain::SampleTerrainPositionAndSetPos(unit);
    EXPECT_EQ(unit->transform()->position(), Vector3(1, 12.5f, 3));
    // The box reaches 5 units either side of (1, 3), so (40, 40) has no ground and the unit takes
    // the given position with its height of 7.
    MapTerrain::SampleTerrainPositionAndSetPos(unit->transform(), Vector3(40, 7, 40));
    EXPECT_EQ(unit->transform()->position(), Vector3(40, 7, 40));
    // The cast picks the GameObject overload, since a bare nullptr would fit the transform one
    // too. A null object must be tolerated.
    MapTerrain::SampleTerrainPositionAndSetPos(static_cast<GameObject*>(nullptr));
}

TEST_F(MapTerrainTest, NearestWalkPointSamplesTheGround) {
    AddMap("m", {
                    ".....",
                    ".....",
                    ".....",
                    ".....",
                    "....#",
                });
    terrain.InitTerrain("m");
    // With the surface at 2, a result height of 2 shows that the ground was sampled, while 7 or 0
    // would be the input's own height.
    Ground("ground", -0.5f, 5.5f, -0.5f, 5.5f, 2.0f, kPhy);
    // Walkable: unchanged.
    EXPECT_EQ(terrain.GetWalkPointNearest(Vector3(1.0f, 7.0f, 1.0f)), Vector3(1.0f, 7.0f, 1.0f));
    // Blocked (4, 4): ring 2, column sweep from col 2: (2, 2) first.
    EXPECT_EQ(terrain.GetWalkPointNearest(Vector3(4.0f, 7.0f, 4.0f)), Vector3(2.0f, 2.0f, 2.0f));
    // The same search, but given row and column and returning the cell itself, without any height.
    EXPECT_EQ(terrain.GetWalkPointNearestNode(4, 4), terrain.grid()->getNodeBy(2, 2));
    // Walking along world +x from (0, 0, 4) stops before the blocked cell.
    EXPECT_EQ(terrain.GetWalkPoint(Vector3(0.0f, 0.0f, 4.0f), 90.0f, 9.0f), Vector3(3.0f, 2.0f, 4.0f));
}

TEST_F(MapTerrainTest, OffsetEnableTurnsAsideUntilTheProbeCellIsClearOfWalls) {
    std::vector<std::string> field(9, std::string(9, '.'));
    field[6][4] = '#';
    AddMap("m", field);
    terrain.InitTerrain("m");
    // Heading 0 (world +z) from (4, 0, 4): every probe up to 45 degrees aside
    // lands next to the blocked (6, 4); at -50 degrees cell (5, 2) is clear.
    const Vector3 moved = terrain.GetOffsetEnable(Vector3(4.0f, 0.0f, 4.0f), 0, 1.0f);
    // The move is 1 long and ends near (3.23, 4.64), while a point 2 along that heading is (2.47,
    // 5.29), which rounds to the clear cell (5, 2). Turning +50 degrees would be just as clear, so
    // the minus sign also fixes which side is tried first.
    EXPECT_NEAR(moved.x, 4.0f - std::sin(50.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(moved.z, 4.0f + std::cos(50.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_FLOAT_EQ(moved.y, 0.0f);
    // Nowhere to go: the point comes back unchanged.
    AddMap("walled", {"#####", "#####", "##.##", "#####", "#####"});
    terrain.InitTerrain("walled");
    EXPECT_EQ(terrain.GetOffsetEnable(Vector3(2.0f, 3.0f, 2.0f), 90, 1.0f), Vector3(2.0f, 3.0f, 2.0f));
}

TEST_F(MapTerrainTest, PointAreaIdFollowsTheCellTheNearestSearchPicks) {
    // The digits become area ids, and the blocked column keeps areas 1 and 2 apart.
    AddMap("m", {"11#22", "11#22", "11#22"});
    terrain.InitTerrain("m");
    EXPECT_EQ(terrain.GetPointAreaId(Vector3(4.0f, 0, 1.0f)), 2);
    // The blocked column: the first walkable cell on the rays is (row, col - 1), area 1.
    EXPECT_EQ(terrain.GetPointAreaId(Vector3(2.0f, 0, 1.0f)), 1);
    // GetAreaId looks at the cell alone and does not search for a neighbour, unlike GetPointAreaId
    // above.
    EXPECT_EQ(terrain.GetAreaId(Vector3(2.0f, 0, 1.0f)), -1);
    EXPECT_TRUE(terrain.IsWalkRound(Vector3(0.0f, 0, 1.0f)));   // up and down open
    EXPECT_FALSE(terrain.IsWalkRound(Vector3(2.0f, 0, 1.0f)));  // blocked cell
    EXPECT_FALSE(terrain.IsWalkRound(Vector3(40.0f, 0, 1.0f)));  // no cell
}

}  // namespace
}  // namespace GameFramework
