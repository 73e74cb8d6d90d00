/*
 * Pins down how a grid is decoded from terrain and area-id bytes, and how it then answers
 * questions about cells, neighbours, headings, walks and straight lines. The decoding tests join
 * header, bitmap and ids by hand so that the byte order shows; most later ones draw a picture,
 * which FromPicture turns into bytes and then into a grid. A picture line is a row and a character
 * a column. Calls with two plain coordinates take the row side first, while in a Vector3 the z is
 * the row side and the x the column side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battlemap/MapFixtures.h"
#include "battlemap/MapGrid.h"
#include "platform/engine/ScriptError.h"
#include "support/LogCapture.h"

namespace GameFramework {
namespace {

using citadel::ScriptError;
using citadel::engine::Vector2;
using citadel::engine::Vector3;
using testing::MapFromPicture;
using testing::PutInt16;
using testing::PutInt32;

std::string Header(std::int32_t width, std::int32_t height, std::int32_t ox = 0, std::int32_t oy = 0) {
    std::string out;
    PutInt32(out, width);
    PutInt32(out, height);
    PutInt32(out, ox);
    PutInt32(out, oy);
    return out;
}

std::string Int16s(std::initializer_list<std::int16_t> values) {
    std::string out;
    for (const auto v : values) PutInt16(out, v);
    return out;
}

// The byte strings die on return, so the finished grid must not point into them.
MapGrid FromPicture(const std::vector<std::string>& lines, std::int32_t ox = 0, std::int32_t oy = 0) {
    const auto map = MapFromPicture(lines, ox, oy);
    return MapGrid(map.terrain, map.areas);
}

TEST(MapGridDecoding, BitmapRowsVaryFastestWhileAreaIdsGoColumnsFastest) {
    // The bitmap opens all four cells, so the ids alone show the order: 1 and 2 fill row 0, then 3
    // and 4 fill row 1.
    const MapGrid grid(Header(2, 2, 150, -250) + std::string(1, '\x0F'), Int16s({1, 2, 3, 4}));
    EXPECT_EQ(grid.gridWidth(), 2);
    EXPECT_EQ(grid.gridHeight(), 2);
    EXPECT_FLOAT_EQ(grid.OffsetX(), 1.5f);
    EXPECT_FLOAT_EQ(grid.OffsetY(), -2.5f);
    EXPECT_EQ(grid.getNodeBy(0, 0)->areaid(), 1);
    EXPECT_EQ(grid.getNodeBy(0, 1)->areaid(), 2);
    EXPECT_EQ(grid.getNodeBy(1, 0)->areaid(), 3);
    EXPECT_EQ(grid.getNodeBy(1, 1)->areaid(), 4);
    const auto& node = grid.getNodeBy(1, 0);
    EXPECT_EQ(node->row(), 1);
    EXPECT_EQ(node->col(), 0);
    EXPECT_TRUE(node->walkable());
    // Header offsets are in hundredths, so 150 and -250 become 1.5 and -2.5. A decoded node lies
    // at its cell's centre: row 1 + 1.5 = 2.5 and column 0 - 2.5 = -2.5.
    EXPECT_EQ(node->point(), Vector2(2.5f, -2.5f));
    EXPECT_EQ(node->ToString(), "GridNode[col=0,row=1,able=True]");
}

TEST(MapGridDecoding, BitmapBitNumberMapsToColumnAndRow) {
    // Bit 5 of a 3-row grid is column 1, row 2.
    const MapGrid grid(Header(3, 2) + std::string(1, '\x20'), std::nullopt);
    EXPECT_EQ(grid.nodeCount(), 1);
    ASSERT_NE(grid.getNodeBy(2, 1), nullptr);
    // Without an area-id asset a walkable cell belongs to area 0.
    EXPECT_EQ(grid.getNodeBy(2, 1)->areaid(), 0);
}

TEST(MapGridDecoding, HeaderOnlyTerrainGivesAGridWithoutCells) {
    const MapGrid grid(Header(4, 3), std::nullopt);
    EXPECT_EQ(grid.nodeCount(), 0);
    EXPECT_FALSE(grid.IsWalkable(1.0f, 1.0f));
    EXPECT_EQ(grid.getNodeBy(0, 0), nullptr);
}

TEST(MapGridDecoding, ShortBitmapLeavesUncoveredCellsEmpty) {
    // 4 x 3 = 12 cells, one byte covers the first 8.
    const MapGrid grid(Header(4, 3) + std::string(1, '\xFF'), std::nullopt);
    EXPECT_EQ(grid.nodeCount(), 8);
    // With 4 rows a byte covers two columns. Cell (3, 1) is bit 1 * 4 + 3 = 7, the last one
    // present, and (0, 2) is bit 8, the first one missing.
    EXPECT_NE(grid.getNodeBy(3, 1), nullptr);
    EXPECT_EQ(grid.getNodeBy(0, 2), nullptr);
}

TEST(MapGridDecoding, BitsBeyondTheCellsAreIgnored) {
    // Two cells use bits 0 and 1; the other 14 set bits must not make nodes.
    const MapGrid grid(Header(2, 1) + std::string(2, '\xFF'), std::nullopt);
    EXPECT_EQ(grid.nodeCount(), 2);
}

TEST(MapGridDecoding, AreaIdAssetUnderThreeBytesCountsAsAbsent) {
    // Both cells are open but two bytes hold a single id, which would be refused as too few if the
    // asset counted as present. The explicit length keeps the zero byte in the string.
    const MapGrid grid(Header(2, 1) + std::string(1, '\x03'), std::string("\x07\x00", 2));
    EXPECT_EQ(grid.getNodeBy(0, 0)->areaid(), 0);
    EXPECT_EQ(grid.getNodeBy(1, 0)->areaid(), 0);
}

TEST(MapGridDecoding, MalformedTerrainIsRefused) {
    struct Bad {
        const char* what;
        std::string data;
        std::optional<std::string> areas;
    };
    // The header takes 16 bytes, so 15 is one short. 65536 * 65536 is 2^32, which wraps to 0 in 32
    // bits, so the limit must be tested on a wider product. The last case has four walkable cells
    // but three ids.
    const std::vector<Bad> cases = {
        {"shorter than the header", std::string(15, '\0'), std::nullopt},
        {"negative width", Header(-1, 4), std::nullopt},
        {"negative height", Header(4, std::numeric_limits<std::int32_t>::min()), std::nullopt},
        {"cell count beyond the limit", Header(1 << 16, 1 << 16), std::nullopt},
        {"side beyond the limit", Header(std::numeric_limits<std::int32_t>::max(), 1), std::nullopt},
        {"fewer area ids than walkable cells", Header(2, 2) + std::string(1, '\x0F'), Int16s({1, 2, 3})},
    };
    for (const Bad& bad : cases) {
        const auto areas = bad.areas ? std::optional<std::string_view>(*bad.areas) : std::nullopt;
        EXPECT_THROW(MapGrid(bad.data, areas), ScriptError) << bad.what;
    }
}

// Row r reaches from offset + r - 0.5 up to, but not including, offset + r + 0.5. With offset 10,
// row 0 starts at 9.5 and row 1 at 10.5, and toX returns that lower edge.
TEST(MapGridCells, CellBoundsAreHalfOpenAroundTheOffset) {
    const MapGrid grid = FromPicture({"...", "...", "..."}, 1000, 2000);  // offsets (10, 20)
    EXPECT_EQ(grid.toRow(10.5f), 1);
    EXPECT_EQ(grid.toRow(10.4999f), 0);
    EXPECT_EQ(grid.toRow(9.5f), 0);
    EXPECT_EQ(grid.toRow(9.4999f), -1);
    EXPECT_EQ(grid.getNode(9.4999f, 20.0f), nullptr);
    EXPECT_EQ(grid.toCol(20.5f), 1);
    EXPECT_FLOAT_EQ(grid.toX(1), 10.5f);
    EXPECT_FLOAT_EQ(grid.toY(2), 21.5f);
}

TEST(MapGridCells, NonFiniteAndHugeCoordinatesFindNoCell) {
    const MapGrid grid = FromPicture({"...", "..."});
    // The smallest int32 marks a coordinate that fits no row. Converting NaN or 3e9 to int32 is
    // undefined in C++, so such values must be caught before the cast.
    constexpr auto smallest = std::numeric_limits<std::int32_t>::min();
    for (const float v : {std::nanf(""), INFINITY, -INFINITY, 3e9f, -3e9f}) {
        EXPECT_EQ(grid.toRow(v), smallest) << v;
        EXPECT_EQ(grid.getNode(v, 0.0f), nullptr) << v;
        EXPECT_FALSE(grid.IsWalkable(0.0f, v)) << v;
    }
}

TEST(MapGridCells, CreateNodeMakesAWalkableCellAtItsLowerCorner) {
    MapGrid grid = FromPicture({"#.", ".."}, 100, 200);
    const auto node = grid.CreateNode(0, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(grid.getNodeBy(0, 0), node);
    // A created node holds the lower corner, 0 + 1 - 0.5 = 0.5 and 0 + 2 - 0.5 = 1.5, unlike a
    // decoded node, which holds the centre.
    EXPECT_EQ(node->point(), Vector2(0.5f, 1.5f));
    // Row 2 is off this two-row grid, so no node is made.
    EXPECT_EQ(grid.CreateNode(2, 0), nullptr);
}

TEST(MapGridCells, NodesOutliveTheirGrid) {
    std::shared_ptr<GridNode> kept;
    {
        const MapGrid grid = FromPicture({"..", ".."});
        kept = grid.getNodeBy(1, 1);
    }
    // The grid is gone here and only the shared pointer keeps the node, so changing and printing
    // it must not need the grid.
    kept->set_walkable(false);
    EXPECT_EQ(kept->ToString(), "GridNode[col=1,row=1,able=False]");
}

TEST(MapGridPredicates, BalkRoundTestsTheEightCellsAtTheRadius) {
    const MapGrid grid = FromPicture({
        ".....",
        ".....",
        "..#..",
        ".....",
        ".....",
    });
    EXPECT_TRUE(grid.balkRound(1, 1, 1));   // diagonal to the hole
    EXPECT_TRUE(grid.balkRound(0, 2, 1));   // on the edge of the grid
    // The centre is the hole itself, yet the answer is false: only cells exactly two steps away
    // count, not the centre.
    EXPECT_FALSE(grid.balkRound(2, 2, 2));  // ring 2 is whole; ring 1 is not looked at
    EXPECT_TRUE(grid.balkRound(2, 2, 3));   // ring 3 lies outside
}

// The cell tested is (1, 1) in the middle. An open pair on opposite sides is enough; without one,
// each corner needs an open cell. In the closed corners drawn here the diagonal cell and the two
// side cells next to it are all blocked.
TEST(MapGridPredicates, CanWalkRoundNeedsAStraightPairOrFourOpenCorners) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"left and right open", {"###", "...", "###"}, true},
        {"up and down open", {"#.#", "#.#", "#.#"}, true},
        {"the cell itself blocked", {"...", ".#.", "..."}, false},
        {"no pair, upper-left corner closed", {"###", "#..", "#.."}, false},
        {"no pair, every corner touches an open cell", {".#.", "#..", "..."}, true},
        {"no pair, lower-left corner closed", {"...", "#..", "##."}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(FromPicture(c.lines).CanWalkRound(1, 1), c.expected) << c.what;
}

TEST(MapGridNearest, AmendNodeLooksOnlyAlongTheEightRays) {
    const MapGrid grid = FromPicture({
        "#####",
        "####.",
        "##.##",
        "#####",
        "#.###",
    });
    EXPECT_EQ(grid.AmendNode(2, 0), grid.getNodeBy(2, 2));  // (row, col + 2)
    EXPECT_EQ(grid.AmendNode(4, 0), grid.getNodeBy(4, 1));  // (row, col + 1)
    // From (0, 1) the cell (1, 4) lies off every ray; (4, 1) is found at k = 4.
    EXPECT_EQ(grid.AmendNode(0, 1), grid.getNodeBy(4, 1));
    // Starts as true to show that an open cell clears the flag; the blocked start below then sets
    // it again.
    bool hasAmend = true;
    EXPECT_EQ(grid.getAbleNodeBy(2.0f, 2.0f, hasAmend), grid.getNodeBy(2, 2));
    EXPECT_FALSE(hasAmend);
    EXPECT_EQ(grid.getAbleNodeBy(2.0f, 0.0f, hasAmend), grid.getNodeBy(2, 2));
    EXPECT_TRUE(hasAmend);
    // With no open cell on any ray the result is null, so callers must check it.
    EXPECT_EQ(FromPicture({"#"}).AmendNode(0, 0), nullptr);
    const MapGrid line = FromPicture({"#", ".", "#"});
    EXPECT_EQ(line.AmendNode(2, 0), line.getNodeBy(1, 0));  // (row - 1, col)
}

TEST(MapGridNearest, WalkPointNearestNodeSkipsTheFirstRing) {
    const MapGrid ringOne = FromPicture({
        "...",
        ".#.",
        "...",
    });
    // All eight neighbours are open, yet none is returned: the search starts two cells out, which
    // is already off this 3 x 3 grid.
    EXPECT_EQ(ringOne.GetWalkPointNearestNode(1, 1), nullptr);
    std::vector<std::string> lines(7, std::string(7, '#'));
    lines[1][5] = '.';  // ring 2 around (3, 3): row 1 = 3 - 2, col 5 = 3 + 2
    lines[5][2] = '.';  // ring 2 as well, tested later (row + i comes after row - i per column)
    const MapGrid ringTwo = FromPicture(lines);
    // Column sweep first: c = 1..5, (row - 2, c) then (row + 2, c): (5, 2) at c = 2 comes before (1, 5).
    EXPECT_EQ(ringTwo.GetWalkPointNearestNode(3, 3), ringTwo.getNodeBy(5, 2));
    // Computed even far outside the grid: nothing within 15 rings.
    EXPECT_EQ(ringTwo.GetWalkPointNearestNode(100, 100), nullptr);
}

TEST(MapGridHeadings, NeighbourByAngleFollowsTheSectorTable) {
    citadel::testing::LogCapture log;
    const MapGrid grid = FromPicture({"..."});
    struct Row {
        float angle;
        Vector2 cell;
    };
    // Heading 0 points to the next row and 90 to the next column. The sectors are not symmetric:
    // 45 belongs to +col but -45 to +row. Angles past half a turn are brought back first, so 200
    // counts as -160 and -250 as 110. The cell (5, 5) is off the grid, as the answer is worked out
    // from the numbers alone.
    const std::vector<Row> table = {
        {0.0f, {6, 5}},    {44.9f, {6, 5}},  {45.0f, {5, 6}},   {150.0f, {5, 6}},  {153.0f, {4, 5}},
        {180.0f, {4, 5}},  {-135.0f, {5, 4}}, {-136.0f, {4, 5}}, {-45.0f, {6, 5}}, {-46.0f, {5, 4}},
        {200.0f, {4, 5}},  {-200.0f, {4, 5}}, {-250.0f, {5, 6}},
    };
    for (const Row& r : table) EXPECT_EQ(grid.GetNodePosByAngelEx(5, 5, r.angle), r.cell) << r.angle;
    EXPECT_FALSE(log.Contains("角度错误"));
    // Only one full turn is taken off, so 600 becomes 240, which is in no sector. The start cell
    // comes back and the error is logged.
    EXPECT_EQ(grid.GetNodePosByAngelEx(5, 5, 600.0f), Vector2(5, 5));
    EXPECT_TRUE(log.Contains(" angle 角度错误:600"));
    // NaN fails every comparison, so it matches no sector either.
    EXPECT_EQ(grid.GetNodePosByAngelEx(5, 5, std::nanf("")), Vector2(5, 5));
}

TEST(MapGridHeadings, AnglesAndLeans) {
    EXPECT_EQ(MapGrid::GetNodeAngel(0, 0, 1, 0), 0);
    EXPECT_EQ(MapGrid::GetNodeAngel(0, 0, 0, 1), 90);
    EXPECT_EQ(MapGrid::GetNodeAngel(0, 0, -1, 0), 180);
    EXPECT_EQ(MapGrid::GetNodeAngel(0, 0, 0, -1), -90);
    // The exact angle is about 26.57 degrees; the fraction is dropped, not rounded.
    EXPECT_EQ(MapGrid::GetNodeAngel(0, 0, 2, 1), 26);
    EXPECT_EQ(MapGrid::_StandardAngle(190.0f), -170.0f);
    EXPECT_EQ(MapGrid::_StandardAngle(-190.0f), 170.0f);
    EXPECT_EQ(MapGrid::_StandardAngle(600.0f), 240.0f);
}

TEST(MapGridHeadings, CanMoveAngleKeepsASmallDeviationTowardABlockedCell) {
    // Unit at (2, 2) heading 95: the +col neighbour (2, 3) is blocked, so no
    // lean; base 90, diff 5 < 10 keeps 95.
    const MapGrid grid = FromPicture({
        ".....",
        ".....",
        "...#.",
        ".....",
        ".....",
    });
    EXPECT_EQ(grid.GetCanMoveAngel(2.0f, 2.0f, 95, 1.0f), 95);
    // Heading 130 (still the +col sector): diff 40 turns to base + 90 = 180,
    // whose neighbour (1, 2) can be walked round.
    EXPECT_EQ(grid.GetCanMoveAngel(2.0f, 2.0f, 130, 1.0f), 180);
    // Toward an open neighbour that can be walked round: the base angle.
    EXPECT_EQ(grid.GetCanMoveAngel(2.0f, 2.0f, 10, 1.0f), 0);
}

TEST(MapGridWalking, WalkPointStopsAtTheLastWalkableProbe) {
    const MapGrid grid = FromPicture({".....", "...#."});
    // Along +col (angle 90) from row 1: probes at 0.5, 1.0, 1.5, 2.0 ... cell (1, 3) is blocked.
    const Vector3 end = grid.GetWalkPoint(Vector3(0.0f, 5.0f, 1.0f), 90.0f, 10.0f);
    // The blocked cell starts at x = 2.5, lower edge included, so the probe at 2.5 fails and 2.0
    // is the last good one. The y of 5 is replaced by 0.
    EXPECT_EQ(end, Vector3(2.0f, 0.0f, 1.0f));
    // dis = 0.3: a single probe at 0.3 stays in the start cell.
    EXPECT_EQ(grid.GetWalkPoint(Vector3(0.0f, 5.0f, 1.0f), 90.0f, 0.3f), Vector3(0.0f, 0.0f, 1.0f));
    // Starting off the map: the first probe fails and the start comes back with y = 0.
    EXPECT_EQ(grid.GetWalkPoint(Vector3(-7.0f, 5.0f, -7.0f), 0.0f, 1.0f), Vector3(-7.0f, 0.0f, -7.0f));
}

// One open cell on the way is enough for true, however many blocked ones come before it, so this
// is not a test that the whole way is free.
TEST(MapGridWalking, PathWalkableFindsTheOneOpenCell) {
    std::vector<std::string> lines(6, std::string(6, '#'));
    lines[4][1] = '.';
    const MapGrid grid = FromPicture(lines);
    // Heading 0 along grid +x (world z) from (row 0, col 1): probes rows 1, 2, 3, 4.
    EXPECT_TRUE(grid.IsPathWalkable(Vector3(1.0f, 0.0f, 0.0f), 0.0f, 5.0f));
    // Row 4 starts at z = 3.5, so a distance of 3 ends short of it.
    EXPECT_FALSE(grid.IsPathWalkable(Vector3(1.0f, 0.0f, 0.0f), 0.0f, 3.0f));
    // A huge distance ends once the probes have left the grid.
    EXPECT_FALSE(grid.IsPathWalkable(Vector3(3.0f, 0.0f, 0.0f), 0.0f, 1e30f));
    EXPECT_FALSE(grid.IsPathWalkable(Vector3(3.0f, 0.0f, 0.0f), 3.14159265f, 1e30f));
    // An infinite distance has to end the same way, or the probing would never stop.
    EXPECT_FALSE(grid.IsPathWalkable(Vector3(3.0f, 0.0f, 0.0f), 1.0f, INFINITY));
}

// True means that the line is balked, false that it is free. The arguments are start row and
// column, target row and column, and the area wanted.
TEST(MapGridLines, StraightLineNeedsOpenCellsWithOpenSurroundings) {
    const MapGrid grid = FromPicture({
        "111111",
        "111111",
        "111111",
        "112211",
        "111111",
        "111111",
    });
    EXPECT_FALSE(grid.isBalkPath(1.0f, 1.0f, 1.0f, 4.0f, 1));
    // No cell has area 7, so false shows that equal ends are answered before any area is compared.
    EXPECT_FALSE(grid.isBalkPath(2.0f, 2.0f, 2.0f, 2.0f, 7));   // start and target coincide
    EXPECT_TRUE(grid.isBalkPath(1.0f, 1.0f, 5.0f, 1.0f, 1));    // the last probe lies on the grid's edge
    // Every cell on the way is open, but column 1 holds area 1 only, so asking for area 2 balks
    // the line.
    EXPECT_TRUE(grid.isBalkPath(2.0f, 1.0f, 4.0f, 1.0f, 2));    // probes in area 1
    // Row 3 goes from area 1 into area 2 and back, which -1 allows.
    EXPECT_FALSE(grid.isBalkPath(3.0f, 1.0f, 3.0f, 4.0f, -1));  // any area
    const MapGrid holed = FromPicture({
        "......",
        "......",
        "......",
        "...#..",
        "......",
        "......",
    });
    EXPECT_TRUE(holed.isBalkPath(2.0f, 1.0f, 2.0f, 4.0f, -1));  // (2, 2) touches the hole
    // Row 1 is two rows from the hole at (3, 3), so the cells around the line stay open.
    EXPECT_FALSE(holed.isBalkPath(1.0f, 1.0f, 1.0f, 4.0f, -1));
}

}  // namespace
}  // namespace GameFramework
