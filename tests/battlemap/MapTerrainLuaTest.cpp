// The battle map as scripts see it: real Lua through the real binder.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <map>
#include <sstream>

#include "battlemap/LuaAsynPhalanx.h"
#include "battlemap/MapFixtures.h"
#include "battlemap/MapTerrain.h"
#include "battlemap/ScriptBindings.h"
#include "platform/engine/Physics.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"

namespace GameFramework {
namespace {

using citadel::engine::GameObject;

// Runs scripts against the bound map classes, with map data served from the assets table instead
// of a bundle. A test may add entries to the table before a script loads them, since the lookup
// happens at load time.
class MapTerrainLuaTest : public citadel::testing::LuaTest {
protected:
    // The binding table is static, so it is cleared before it is filled and again at the end.
    // baseline is read after BindAll, so the references made by binding are already part of it.
    MapTerrainLuaTest() {
        citadel::lua::LuaBindings::Clear();
        citadel::engine::RegisterEngineBindings();
        RegisterBattlemapBindings();
        citadel::lua::LuaBindings::BindAll(state);
        baseline = state.ReferenceCount();
        MapTerrain::GetInstance().Reset();
        // The lookup captures this, so the destructor must take it away before assets is
        // destroyed. A name that is not in the table yields no value, which is how the tests play
        // a missing asset.
        MapTerrain::SetTerrainsSource([this](const std::string& name) -> std::optional<std::string> {
            const auto found = assets.find(name);
            return found == assets.end() ? std::nullopt : std::optional(found->second);
        });
        // A 6 x 6 map of area 0 with cells (3, 2) and (3, 3) blocked. Gate 4 covers (2, 2) and (2,
        // 3), and the safety zone is a 2 x 2 block at the origin with its four flags set.
        const auto map = testing::MapFromPicture({"......", "......", "......", "..##..", "......", "......"});
        assets["m"] = map.terrain;
        assets["m_obstacle"] = testing::ObstacleBytes({{4, {{2, 2}, {2, 3}}}});
        assets["m_safety"] = testing::SafetyBytes(0, 0, 0, 10, 0, 0, 2, 2, "\x01\x01\x01\x01");
    }
    ~MapTerrainLuaTest() override {
        MapTerrain::GetInstance().Reset();
        MapTerrain::SetTerrainsSource(nullptr);
        citadel::lua::LuaBindings::Clear();
    }

    std::map<std::string, std::string> assets;
};

TEST_F(MapTerrainLuaTest, ScriptsLoadAMapAndAskPositionQuestions) {
    Run(R"(
        local T = GameFramework.MapTerrain
        local t = T.GetInstance()
        same = T.GetInstance() == t
        t:InitTerrain("m")
        walkable = t:IsWalkable(Vector3.New(1, 0, 1))
        blocked = t:IsWalkable(Vector3.New(2, 0, 3))
        local cell = t:GetGridPos(Vector3.New(4.2, 0, 1.1))
        row, col = cell.x, cell.y
        area = t:GetAreaId(Vector3.New(2, 0, 3))
        route = t:FindPath(Vector3.New(1, 0, 1), Vector3.New(4, 0, 4))
        flag = T.OBSTACLE_FLG .. T.SAFETYAREA_FLG .. T.GRASS_FLG .. T.AREAID_FLG
        hasGrid = t.grid ~= nil
        nearest = t:GetWalkPointNearestNode(3, 2) ~= nil
        angle = t:GetCanMoveAngel(Vector3.New(1, 0, 1), 10, 1.5)
    )");
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_TRUE(Eval<bool>("walkable"));
    EXPECT_FALSE(Eval<bool>("blocked"));
    // GetGridPos puts the row in x and the column in y, the reverse of the world axes: world x 4.2
    // gives column 4 and z 1.1 gives row 1.
    EXPECT_EQ(Eval<int>("row"), 1);
    EXPECT_EQ(Eval<int>("col"), 4);
    // World (2, 0, 3) is the blocked cell (3, 2). It reads as -1, which keeps it apart from the
    // open cells of area 0.
    EXPECT_EQ(Eval<int>("area"), -1);
    EXPECT_EQ(Eval<std::string>("route"), MapTerrain::GetInstance().FindPath({1, 0, 1}, {4, 0, 4}));
    // Without this check two empty routes would also pass as equal.
    EXPECT_FALSE(Eval<std::string>("route").empty());
    EXPECT_EQ(Eval<std::string>("flag"), "_obstacle_safety_grass_areaid");
    EXPECT_TRUE(Eval<bool>("hasGrid"));
    EXPECT_TRUE(Eval<bool>("nearest"));
    EXPECT_EQ(Eval<int>("angle"), 0);
}

TEST_F(MapTerrainLuaTest, RaycastsReturnTheHeightAsAnExtraResult) {
    GameObject* ground = GameObject::Create("ground");
    // PhyLayer is a bit mask while SetLayer wants a layer number, so the lowest set bit is counted
    // out: a mask of 256 gives layer 8.
    ground->SetLayer(std::countr_zero(static_cast<std::uint32_t>(MapTerrain::PhyLayer())));
    // The box is 1 high and centred on the origin, so its top is at 0.5. It reaches 10 units to
    // each side, which leaves (50, 50) without ground.
    ground->AddComponent<citadel::engine::BoxCollider>()->size = {20, 1, 20};
    Run(R"(
        local T = GameFramework.MapTerrain
        hit, y = T.Raycast(Vector3.New(0, 10, 0))
        missed, y2 = T.Raycast(Vector3.New(0, 10, 0), 1)
        gridHit, y3 = T.RaycastGrid(Vector3.New(50, 10, 50))
        local p = T.SampleTerrainPosition(Vector3.New(1, 0, 2))
        sampled = p.y
    )");
    EXPECT_TRUE(Eval<bool>("hit"));
    EXPECT_FLOAT_EQ(Eval<float>("y"), 0.5f);
    EXPECT_FALSE(Eval<bool>("missed"));
    // A miss still gives a second result, the height the ray started from, so a script must look
    // at the first result before it uses the height.
    EXPECT_FLOAT_EQ(Eval<float>("y2"), 10.0f);
    EXPECT_FALSE(Eval<bool>("gridHit"));
    EXPECT_FLOAT_EQ(Eval<float>("y3"), 10.0f);
    EXPECT_FLOAT_EQ(Eval<float>("sampled"), 0.5f);

    GameObject* unit = GameObject::Create("unit");
    lua_State* L = state.L();
    // Pushes the object and names it as a global, as a script has no other way here to reach an
    // object made in C++.
    citadel::lua::Stack<GameObject*>::Push(L, unit);
    lua_setglobal(L, "unit");
    Run("GameFramework.MapTerrain.SampleTerrainPositionAndSetPos(unit, Vector3.New(3, 0, 4))");
    // x and z come from the position passed in, and y from the ground below it.
    EXPECT_EQ(unit->transform()->position(), citadel::engine::Vector3(3, 0.5f, 4));
    // Without a position the unit's own is sampled, so a unit already on the ground stays where it
    // is.
    Run("GameFramework.MapTerrain.SampleTerrainPositionAndSetPos(unit)");
    EXPECT_EQ(unit->transform()->position(), citadel::engine::Vector3(3, 0.5f, 4));
    // Drops the script's hold on the unit before the test ends.
    Run("unit = nil");
}

TEST_F(MapTerrainLuaTest, PositionsComeBackAsEngineVectors) {
    Run(R"(
        local t = GameFramework.MapTerrain.GetInstance()
        t:InitTerrain("m")
        local p = t:GetWalkPointNearest(Vector3.New(2, 7, 3))
        isVector = getmetatable(p) == getmetatable(Vector3.zero)
        px, py, pz = p.x, p.y, p.z
        local cell = t:GetGridPos(Vector3.New(2, 0, 1))
        isVector2 = getmetatable(cell) == getmetatable(Vector2.zero)
    )");
    // Comparing metatables shows that scripts get real vector values with their methods, not plain
    // tables that merely have x, y and z.
    EXPECT_TRUE(Eval<bool>("isVector"));
    EXPECT_TRUE(Eval<bool>("isVector2"));
    // Ring 2 around the blocked (3, 2) starts with (1, 0): world (0, 7, 1), no ground to sample.
    EXPECT_FLOAT_EQ(Eval<float>("px"), 0.0f);
    EXPECT_FLOAT_EQ(Eval<float>("py"), 7.0f);
    EXPECT_FLOAT_EQ(Eval<float>("pz"), 1.0f);
}

// Before a map is loaded FindPath raises an error, while IsWalkable just answers false. ErrorOf
// gives empty text when the script ran without an error.
TEST_F(MapTerrainLuaTest, GridQueriesBeforeAMapRaiseLuaErrors) {
    EXPECT_NE(ErrorOf("GameFramework.MapTerrain.GetInstance():FindPath(Vector3.New(0, 0, 0), Vector3.New(1, 0, 1))")
                  .find("FindPath: no map grid is loaded"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("ok = GameFramework.MapTerrain.GetInstance():IsWalkable(Vector3.New(0, 0, 0))"), "");
    EXPECT_FALSE(Eval<bool>("ok"));
    // The number 5 is turned down by its type, so the script gets a message about the argument.
    EXPECT_NE(ErrorOf("GameFramework.MapTerrain.GetInstance():IsWalkable(5)").find("Vector3 expected"),
              std::string::npos);
    EXPECT_NE(ErrorOf("GameFramework.MapTerrain.GetInstance():InitTerrain('none')").find("missing"), std::string::npos);
}

TEST_F(MapTerrainLuaTest, ScriptsDriveGatesAndTheSafetyZone) {
    Run(R"(
        local t = GameFramework.MapTerrain.GetInstance()
        t:InitTerrain("m")
        loaded = t:InitObstacle("m")
        t:ChangeObstacleState(4, false)
        closed = t:IsWalkable(Vector3.New(2, 0, 2))
        t:ChangeObstacleState(4, true)
        opened = t:IsWalkable(Vector3.New(2, 0, 2))
        zone = t:InitSafetyArea("m")
        safe = t:IsInSafetyArea(Vector3.New(1.5, 0, 0.5))
        noZone = t:InitSafetyArea("other")

        local gates = GameFramework.MapObstacle.New()
        local same = gates:Init(t.grid, string.char(9,0,0,0, 1,0,0,0, 0,0,0,0, 5,0,0,0)) == gates
        local info = gates.infos[9]
        info:Close()
        gateText = tostring(same) .. " " .. info:ToString() .. " " .. info.num .. " " .. #info.obstacles
        local zoneObject = GameFramework.MapSafetyArea.New()
        zoneObject:Init(string.rep("\0", 32))
        inEmpty = zoneObject:IsInSafetyArea(Vector3.New(0, 0, 0))
        inGrid = GameFramework.MapSafetyArea.InGrid(Vector3.New(0.5, 0, 0.5), Vector3.New(0, 0, 0))
    )");
    EXPECT_TRUE(Eval<bool>("loaded"));
    // World (2, 0, 2) is cell (2, 2), open in the picture and part of gate 4, so only the gate's
    // state decides the answer.
    EXPECT_FALSE(Eval<bool>("closed"));
    EXPECT_TRUE(Eval<bool>("opened"));
    EXPECT_TRUE(Eval<bool>("zone"));
    EXPECT_TRUE(Eval<bool>("safe"));
    // A missing safety asset gives false, whereas a missing terrain raises an error, so scripts
    // can try a map that has no zone.
    EXPECT_FALSE(Eval<bool>("noZone"));
    // The bytes are four little-endian int32 values: id 9, one cell, row 0, column 5. infos is
    // looked up by gate id, not by position, and Close leaves isOpen false while the cell stays
    // listed.
    EXPECT_EQ(Eval<std::string>("gateText"), "true [ObstacleInfo:id=9,num=1,isOpen=False] 1 1");
    // 32 zero bytes are a complete header with empty bounds and no flags, so not even the origin
    // is inside.
    EXPECT_FALSE(Eval<bool>("inEmpty"));
    EXPECT_TRUE(Eval<bool>("inGrid"));
    // Five bytes are less than the 32-byte header, which raises an error instead of making an
    // empty zone.
    EXPECT_NE(ErrorOf("GameFramework.MapSafetyArea.New():Init('short')").find("SafetyArea init error!"),
              std::string::npos);
}

TEST_F(MapTerrainLuaTest, FormationSettingsAreReadAndWrittenByScripts) {
    GameObject* owner = GameObject::Create("troop");
    auto* phalanx = owner->AddComponent<LuaAsynPhalanx>();
    GameObject* soldier = GameObject::Create("soldier");
    lua_State* L = state.L();
    citadel::lua::Stack<LuaAsynPhalanx*>::Push(L, phalanx);
    lua_setglobal(L, "phalanx");
    citadel::lua::Stack<GameObject*>::Push(L, soldier);
    lua_setglobal(L, "soldier");
    Run(R"(
        rows, cols, rowFirst, time = phalanx.maxRows, phalanx.maxColumns, phalanx.isRowFirst, phalanx.asynTime
        spacingX = phalanx.spacing.x
        phalanx.maxColumns = 6
        phalanx.spacing = Vector2.New(50, 80)
        phalanx.template = soldier
        phalanx._items = {soldier}
        count = #phalanx.items
        first = phalanx.items[1] == soldier
        phalanx = nil
        soldier = nil
    )");
    EXPECT_EQ(Eval<int>("rows"), 4);
    EXPECT_EQ(Eval<int>("cols"), 4);
    EXPECT_TRUE(Eval<bool>("rowFirst"));
    EXPECT_FLOAT_EQ(Eval<float>("time"), 0.2f);
    EXPECT_FLOAT_EQ(Eval<float>("spacingX"), 100.0f);
    // Read through the C++ pointer: the script set its globals to nil, but the component belongs
    // to its owner object and lives on.
    EXPECT_EQ(phalanx->maxColumns, 6);
    EXPECT_EQ(phalanx->spacing, citadel::engine::Vector2(50, 80));
    // template is a keyword in C++, so the field has a trailing underscore while scripts use the
    // plain name.
    EXPECT_EQ(phalanx->template_.Get(), soldier);
    // The script assigned a Lua table to _items and read it back through items, so the list was
    // converted in both directions, with Lua counting from 1.
    EXPECT_EQ(Eval<int>("count"), 1);
    EXPECT_TRUE(Eval<bool>("first"));
}

TEST_F(MapTerrainLuaTest, DemoModuleLoadsTheDemoMapAndPrintsARoute) {
    const std::string folder = std::string(CITADEL_SOURCE_DIR) + "/content/demo/";
    // Reads in binary mode so that map bytes are not changed by newline translation. A file that
    // cannot be opened gives an empty string, which shows up only in the checks further down.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // The empty suffix is the terrain itself; the others match the names under which area ids,
    // gates and safety zone are looked up.
    for (const char* suffix : {"", "_areaid", "_obstacle", "_safety"})
        assets[std::string("demo_battle") + suffix] = read(folder + "Terrains/Terrains/demo_battle" + suffix);
    // The module text is wrapped in a function that is called at once, so the table it returns
    // becomes a global without a module loader. The newline before end keeps a closing comment in
    // the file from swallowing it. The = in the chunk name makes Lua show the name as it stands in
    // error messages.
    state.DoString("DemoBattleMap = (function()\n" + read(folder + "Lua/Game/DemoBattleMap.lua") + "\nend)()",
                   "=DemoBattleMap");
    Run(R"(
        printed = {}
        open, closed = DemoBattleMap.ShowRoutes(function(text) printed[#printed + 1] = text end)
        DemoBattleMap = nil
    )");
    // Only the end of the route is compared, so the points on the way may change without breaking
    // the test.
    EXPECT_TRUE(Eval<std::string>("open").ends_with("1500,0,4000")) << Eval<std::string>("open");
    EXPECT_EQ(Eval<std::string>("closed"), "");
    EXPECT_EQ(Eval<std::string>("printed[1]"), "battle map: route across the river: " + Eval<std::string>("open"));
    EXPECT_EQ(Eval<std::string>("printed[2]"), "battle map: camp is safe: true");
    // Clears the globals the script left behind, once they have been compared.
    Run("printed = nil open = nil closed = nil");
}

}  // namespace
}  // namespace GameFramework
