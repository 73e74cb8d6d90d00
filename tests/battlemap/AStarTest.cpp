#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "battlemap/AStar.h"
#include "battlemap/MapFixtures.h"
#include "battlemap/ReferenceAStar.h"
#include "battlemap/detail/OpenList.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {
namespace {

using citadel::engine::Vector2;
using testing::MapFromPicture;

std::shared_ptr<MapGrid> Grid(const std::vector<std::string>& lines, std::int32_t ox = 0, std::int32_t oy = 0) {
    const auto map = MapFromPicture(lines, ox, oy);
    return std::make_shared<MapGrid>(map.terrain, map.areas);
}

// The route text of both finders; they must agree before the value counts.
std::string Route(const std::shared_ptr<MapGrid>& grid, float sx, float sy, float tx, float ty) {
    AStar production(grid);
    reference::ReferenceAStar transcription(grid);
    const std::string text = RouteText(production.FindPath(sx, sy, tx, ty));
    EXPECT_EQ(text, RouteText(transcription.FindPath(sx, sy, tx, ty)));
    return text;
}

TEST(AStarRoutes, DiagonalWithoutWallWinsOverTheEdge) {
    // Every cell but (1, 1) and (1, 2) touches the grid's edge and costs 10
    // more; the search expands (1, 1) at f 17 first, reaches the target from
    // (1, 2), and the chain (1, 2), (1, 1), start cannot be shortened because
    // the start itself lies against the edge.
    const auto grid = Grid({"....", "....", "...."});
    EXPECT_EQ(Route(grid, 0.0f, 0.0f, 2.0f, 3.0f), "100,0,100,200,0,100,300,0,200");
}

TEST(AStarRoutes, EqualRoutesAroundAPillarAreDecidedByTheOpenListTie) {
    // Above and below the pillar cost the same. (2, 3) enters the open list
    // with the f of (0, 3) and goes before it, so the route passes below.
    const auto grid = Grid({".....", "..#..", "....."});
    EXPECT_EQ(Route(grid, 1.0f, 0.0f, 1.0f, 4.0f), "100,0,100,200,0,200,300,0,200,400,0,100");
}

TEST(AStarRoutes, ClearStraightLineIsTheTargetAlone) {
    std::vector<std::string> field(9, std::string(9, '.'));
    const auto grid = Grid(field);
    EXPECT_EQ(Route(grid, 2.0f, 2.0f, 6.0f, 5.0f), "500,0,600");
    // Grid coordinates are printed swapped: grid y first (world x), grid x last (world z).
    EXPECT_EQ(Route(grid, 2.0f, 2.0f, 2.25f, 6.125f), "612,0,225");
}

TEST(AStarRoutes, NoRouteWithinOneCellOrAcrossAreas) {
    const auto grid = Grid({
        "11111#22222",
        "11111#22222",
        "11111.22222",
        "11111#22222",
        "11111#22222",
    });
    EXPECT_EQ(Route(grid, 2.0f, 2.0f, 2.3f, 2.4f), "");
    EXPECT_EQ(Route(grid, 2.0f, 1.0f, 2.0f, 9.0f), "");
}

TEST(AStarRoutes, BlockedTargetMovesToTheNearestCellOnTheRays) {
    const auto grid = Grid({
        "........",
        "........",
        "........",
        "....###.",
        "....###.",
        "....###.",
        "........",
        "........",
    });
    // Target (4, 5) is blocked; ring 1 around it is blocked too, and (4, 3)
    // at (row, col - 2) is the first walkable cell on its rays.
    const std::string route = Route(grid, 4.0f, 1.0f, 4.0f, 5.0f);
    EXPECT_TRUE(route.ends_with(",300,0,400") || route == "300,0,400") << route;
    EXPECT_EQ(route, Route(grid, 4.0f, 1.0f, 4.0f, 3.0f));
}

TEST(AStarRoutes, BlockedStartSearchesFromTheNearestCellButTestsTheLineFromThePoint) {
    const auto grid = Grid({
        "........",
        "........",
        "........",
        "...#....",
        "........",
        "........",
        "........",
        "........",
    });
    // From the blocked (3, 3) the search starts in (3, 2); the line test
    // still runs from (3, 3) itself and fails on the hole.
    AStar production(grid);
    reference::ReferenceAStar transcription(grid);
    const auto route = production.FindPath(3.0f, 3.0f, 3.0f, 6.0f);
    const auto expected = transcription.FindPath(3.0f, 3.0f, 3.0f, 6.0f);
    ASSERT_TRUE(route.has_value());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(route->back(), Vector2(3.0f, 6.0f));
    EXPECT_GT(route->size(), 1u) << "a line test from (3, 2) would have passed";
    EXPECT_EQ(RouteText(route), RouteText(expected));
    EXPECT_EQ(RouteText(route), "400,0,100,500,0,200,600,0,300");
}

TEST(AStarRoutes, ShortChainsLeaveTheTargetAlone) {
    // One step along a line that touches the edge: the line test fails, the
    // search finds the chain (start) and the route is the target alone.
    const auto line = Grid({"...", "...", "..."});
    EXPECT_EQ(Route(line, 0.0f, 0.0f, 0.0f, 1.0f), "100,0,0");
    // An L whose corner is the target's neighbour: chain of two cells.
    // The run (0, 0)..(0, 2) then a diagonal into the target: chain (0, 2), start.
    const auto ell = Grid({"....", "###."});
    EXPECT_EQ(Route(ell, 0.0f, 0.0f, 1.0f, 3.0f), "300,0,100");
}

TEST(AStarRoutes, WalledOffTargetHasNoRoute) {
    const auto grid = Grid({
        ".....",
        ".###.",
        ".#.#.",
        ".###.",
        ".....",
    });
    EXPECT_EQ(Route(grid, 0.0f, 0.0f, 2.0f, 2.0f), "");
}

TEST(AStarRoutes, FindPathWithoutAGridRaises) {
    AStar finder;
    EXPECT_THROW(finder.FindPath(0, 0, 1, 1), citadel::ScriptError);
}

TEST(AStarRoutes, GateChangesReachTheNextSearch) {
    const auto grid = Grid({
        ".......",
        ".......",
        "...#...",
        "...#...",
        "...#...",
        ".......",
        ".......",
    });
    AStar finder(grid);
    const std::string before = RouteText(finder.FindPath(3.0f, 1.0f, 3.0f, 5.0f));
    EXPECT_EQ(before, Route(grid, 3.0f, 1.0f, 3.0f, 5.0f));
    // Close the gaps above and below the wall, and make a gate cell in its
    // middle that the bitmap left empty.
    for (const std::int32_t row : {0, 1, 5, 6}) grid->getNodeBy(row, 3)->set_walkable(false);
    grid->CreateNode(3, 3);
    const std::string after = RouteText(finder.FindPath(3.0f, 1.0f, 3.0f, 5.0f));
    EXPECT_EQ(after, Route(grid, 3.0f, 1.0f, 3.0f, 5.0f));
    EXPECT_NE(after, "");
    EXPECT_NE(after, before);
    grid->getNodeBy(3, 3)->set_walkable(false);
    EXPECT_EQ(RouteText(finder.FindPath(3.0f, 1.0f, 3.0f, 5.0f)), "");
}

TEST(AStarRoutes, PiecesFollowAGateWithoutLabellingTheMapAgain) {
    const auto grid = Grid({
        "...#...",
        "...#...",
        ".......",
        "...#...",
    });
    AStar finder(grid);
    const auto route = [&] { return RouteText(finder.FindPath(0.0f, 0.0f, 0.0f, 6.0f)); };
    EXPECT_NE(route(), "");
    EXPECT_EQ(grid->pieceRebuilds(), 1);
    // Closing the gate splits the piece: the labels cannot show that, so
    // one search runs and fails, and the next answer comes from new labels.
    grid->getNodeBy(2, 3)->set_walkable(false);
    EXPECT_EQ(route(), "");
    EXPECT_GT(finder.lastExpansions(), 0);
    EXPECT_EQ(route(), "");
    EXPECT_EQ(finder.lastExpansions(), 0);
    EXPECT_EQ(grid->pieceRebuilds(), 2);
    // Opening it joins the two pieces in place.
    grid->getNodeBy(2, 3)->set_walkable(true);
    EXPECT_EQ(route(), Route(grid, 0.0f, 0.0f, 0.0f, 6.0f));
    EXPECT_NE(route(), "");
    EXPECT_EQ(grid->pieceRebuilds(), 2);
}

TEST(RouteTextFormat, HundredthsRoundHalvesToEvenInSinglePrecision) {
    EXPECT_EQ(RouteText(std::nullopt), "");
    EXPECT_EQ(RouteText(std::vector<Vector2>{{0.0f, 0.125f}}), "12,0,0");
    EXPECT_EQ(RouteText(std::vector<Vector2>{{0.0f, 0.375f}}), "38,0,0");
    EXPECT_EQ(RouteText(std::vector<Vector2>{{-0.125f, 2.5f}, {1.0f, -0.375f}}), "250,0,-12,-38,0,100");
    // 0.575f * 100 is 57.4999988 in double but 57.5 in single precision,
    // whose even neighbour is 58.
    EXPECT_EQ(RouteText(std::vector<Vector2>{{0.0f, 0.575f}}), "58,0,0");
}

TEST(OpenListOrder, EqualToTheFirstGoesToTheFrontAndIsTakenNext) {
    detail::OpenList list;
    list.Insert(5.0f, 1);
    list.Insert(7.0f, 2);
    list.Insert(5.0f, 3);
    EXPECT_EQ(list.Items(), (std::vector<std::uint32_t>{3, 1, 2}));
    list.Insert(7.0f, 4);  // equal to the last: just before it
    EXPECT_EQ(list.Items(), (std::vector<std::uint32_t>{3, 1, 4, 2}));
    EXPECT_EQ(list.PopFront(), 3u);
}

TEST(OpenListOrder, MatchesTheListInsertionOnHeavyTies) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::uniform_int_distribution<int> value(0, 3 + round);
        std::uniform_int_distribution<int> action(0, 9);
        detail::OpenList list;
        std::vector<std::shared_ptr<AStarNode>> transcription;
        std::vector<std::uint32_t> expected;
        for (std::uint32_t item = 0; item < 3000; ++item) {
            if (action(rng) < 3 && !transcription.empty()) {
                transcription.erase(transcription.begin());
                list.PopFront();
                continue;
            }
            auto node = std::make_shared<AStarNode>();
            node->f = static_cast<float>(value(rng));
            node->g = static_cast<float>(item);
            reference::ReferenceAStar::InsertSorted(transcription, node);
            list.Insert(node->f, item);
        }
        for (const auto& node : transcription) expected.push_back(static_cast<std::uint32_t>(node->g));
        ASSERT_EQ(list.Items(), expected) << "round " << round;
    }
}

TEST(OpenListOrder, InsertionPositionReplaysTheBinarySearch) {
    // n = 5, f between: lands before the first equal the search meets.
    EXPECT_EQ(detail::InsertionPosition(0, 0, 0), 0u);
    EXPECT_EQ(detail::InsertionPosition(0, 2, 5), 0u);
    EXPECT_EQ(detail::InsertionPosition(5, 0, 5), 5u);
    EXPECT_EQ(detail::InsertionPosition(3, 2, 5), 4u);
    EXPECT_EQ(detail::InsertionPosition(1, 3, 5), 2u);  // mid 2 is equal
    EXPECT_EQ(detail::InsertionPosition(2, 0, 5), 2u);
}

TEST(OpenListOrder, InsertionPositionMatchesTheListSearchForEveryShortList) {
    // Every split of up to 80 entries into smaller, equal and larger ones.
    for (std::size_t n = 0; n <= 80; ++n) {
        for (std::size_t less = 0; less <= n; ++less) {
            for (std::size_t equal = 0; less + equal <= n; ++equal) {
                std::vector<std::shared_ptr<AStarNode>> list;
                for (std::size_t i = 0; i < n; ++i) {
                    auto node = std::make_shared<AStarNode>();
                    node->f = i < less ? 1.0f : i < less + equal ? 2.0f : 3.0f;
                    list.push_back(std::move(node));
                }
                auto added = std::make_shared<AStarNode>();
                added->f = 2.0f;
                reference::ReferenceAStar::InsertSorted(list, added);
                const auto at = static_cast<std::size_t>(std::find(list.begin(), list.end(), added) - list.begin());
                ASSERT_EQ(detail::InsertionPosition(less, equal, n), at)
                    << "less " << less << ", equal " << equal << ", n " << n;
            }
        }
    }
}

}  // namespace
}  // namespace GameFramework
