// The production search against the line-by-line transcription, route text
// for route text, on generated battle maps, while gates flip cells between
// queries and cells pass between areas.
#include <gtest/gtest.h>

#include <random>

#include "battlemap/AStar.h"
#include "battlemap/MapFixtures.h"
#include "battlemap/ReferenceAStar.h"

namespace GameFramework {
namespace {

struct Case {
    std::int32_t side;
    double density;
    int areas;
    int queries;
};

class RandomRoutes : public ::testing::TestWithParam<Case> {};

float Coordinate(std::mt19937& rng, std::int32_t extent) {
    // Mostly inside the grid, some just outside its edges.
    std::uniform_real_distribution<float> at(-2.0f, static_cast<float>(extent) + 2.0f);
    return at(rng);
}

float Near(std::mt19937& rng) {
    std::uniform_real_distribution<float> offset(-40.0f, 40.0f);
    return offset(rng);
}

TEST_P(RandomRoutes, ProductionSearchGivesTheTranscriptionsRouteText) {
    const Case c = GetParam();
    const auto seed = static_cast<std::uint32_t>(c.side * 131 + static_cast<int>(c.density * 100) * 7 + c.areas);
    const testing::RandomMap map = testing::MakeRandomMap(c.side, c.side, c.density, c.areas, seed);
    auto grid = std::make_shared<MapGrid>(map.terrain, map.areas);
    AStar production(grid);
    reference::ReferenceAStar transcription(grid);
    std::mt19937 rng(seed ^ 0x5eedu);
    std::uniform_int_distribution<std::int32_t> cellOf(0, c.side - 1);
    std::uniform_int_distribution<int> chance(0, 99);
    int routes = 0;
    for (int q = 0; q < c.queries; ++q) {
        if (chance(rng) < 10) {
            // A gate opens or closes: a handful of cells change under both finders.
            for (int k = 0; k < 6; ++k)
                if (const auto& node = grid->getNodeBy(cellOf(rng), cellOf(rng))) node->set_walkable(!node->walkable());
        } else if (chance(rng) < 5) {
            // A few cells pass to another area.
            std::uniform_int_distribution<std::int32_t> areaOf(1, c.areas + 1);
            for (int k = 0; k < 6; ++k)
                if (const auto& node = grid->getNodeBy(cellOf(rng), cellOf(rng))) node->set_areaid(areaOf(rng));
        }
        const float sx = Coordinate(rng, c.side);
        const float sy = Coordinate(rng, c.side);
        // Most orders move a unit a short way; some cross the whole map.
        const bool local = chance(rng) < 70;
        const float tx = local ? sx + Near(rng) : Coordinate(rng, c.side);
        const float ty = local ? sy + Near(rng) : Coordinate(rng, c.side);
        const std::string expected = RouteText(transcription.FindPath(sx, sy, tx, ty));
        const std::string actual = RouteText(production.FindPath(sx, sy, tx, ty));
        ASSERT_EQ(actual, expected) << "query " << q << " from (" << sx << ", " << sy << ") to (" << tx << ", " << ty
                                    << ")";
        routes += expected.empty() ? 0 : 1;
    }
    EXPECT_GT(routes, c.queries / 10) << "the generated maps should mostly allow routes";
}

INSTANTIATE_TEST_SUITE_P(GeneratedMaps, RandomRoutes,
                         ::testing::Values(Case{24, 0.20, 1, 1500}, Case{48, 0.35, 2, 1200}, Case{96, 0.20, 3, 600},
                                           Case{128, 0.35, 1, 250}, Case{256, 0.20, 2, 100}, Case{512, 0.35, 3, 60},
                                           Case{512, 0.20, 1, 40}),
                         [](const auto& param) {
                             return "Side" + std::to_string(param.param.side) + "Density" +
                                    std::to_string(static_cast<int>(param.param.density * 100)) + "Areas" +
                                    std::to_string(param.param.areas);
                         });

}  // namespace
}  // namespace GameFramework
