// Route queries on generated battle maps: the production search beside the
// line-by-line transcription of the original search, on queries that have a
// route (those without one are answered before any search and would flatter
// the speed-up). Every route text of the two must be identical. Each case
// reports queries/s and expansions/s of both and the speed-up
// (transcription time / production time); goal >= 10x at 512 and 1024.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "battlemap/AStar.h"
#include "battlemap/MapFixtures.h"
#include "battlemap/ReferenceAStar.h"
#include "support/Goal.h"

namespace {

using GameFramework::AStar;
using GameFramework::MapGrid;
using GameFramework::reference::ReferenceAStar;

struct Query {
    float sx, sy, tx, ty;
};

std::vector<Query> Queries(std::int32_t side, std::uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(0.0f, static_cast<float>(side));
    std::uniform_real_distribution<float> near(-40.0f, 40.0f);
    std::uniform_int_distribution<int> chance(0, 99);
    std::vector<Query> queries;
    for (int i = 0; i < count; ++i) {
        Query q{at(rng), at(rng), 0, 0};
        const bool local = chance(rng) < 70;
        q.tx = local ? q.sx + near(rng) : at(rng);
        q.ty = local ? q.sy + near(rng) : at(rng);
        queries.push_back(q);
    }
    return queries;
}

struct Fixture {
    std::shared_ptr<MapGrid> grid;
    std::vector<Query> queries;
};

// The queries of `candidates` that have a route.
std::vector<Query> Reachable(const std::shared_ptr<MapGrid>& grid, const std::vector<Query>& candidates,
                             std::size_t wanted) {
    ReferenceAStar probe(grid);
    std::vector<Query> kept;
    for (const Query& q : candidates) {
        if (kept.size() == wanted) break;
        if (probe.FindPath(q.sx, q.sy, q.tx, q.ty)) kept.push_back(q);
    }
    return kept;
}

Fixture Make(std::int32_t side, int densityPercent) {
    const auto map = GameFramework::testing::MakeRandomMap(side, side, densityPercent / 100.0, 2,
                                                           static_cast<std::uint32_t>(side * 100 + densityPercent));
    auto grid = std::make_shared<MapGrid>(map.terrain, map.areas);
    auto queries = Reachable(grid, Queries(side, 99, 600), 100);
    return {std::move(grid), std::move(queries)};
}

template <class Finder>
double RunAll(Finder& finder, const std::vector<Query>& queries, std::int64_t& expansions,
              std::vector<std::string>& texts) {
    texts.clear();
    const auto begin = std::chrono::steady_clock::now();
    for (const Query& q : queries) {
        texts.push_back(GameFramework::RouteText(finder.FindPath(q.sx, q.sy, q.tx, q.ty)));
        if constexpr (std::is_same_v<Finder, AStar>)
            expansions += finder.lastExpansions();
        else
            expansions += finder.lastExpansions;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_Routes(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const auto density = static_cast<int>(state.range(1));
    const Fixture f = Make(side, density);
    AStar production(f.grid);
    ReferenceAStar transcription(f.grid);
    double productionSeconds = 0, transcriptionSeconds = 0;
    std::int64_t productionExpansions = 0, transcriptionExpansions = 0;
    std::vector<std::string> productionTexts, transcriptionTexts;
    bool same = true;
    // One untimed round each first: the grid prepares its search cells
    // and connected pieces once, on first use, as a battle's first route
    // does; the rounds after measure the queries alone.
    RunAll(production, f.queries, productionExpansions, productionTexts);
    RunAll(transcription, f.queries, transcriptionExpansions, transcriptionTexts);
    productionExpansions = transcriptionExpansions = 0;
    for (auto _ : state) {
        productionSeconds += RunAll(production, f.queries, productionExpansions, productionTexts);
        transcriptionSeconds += RunAll(transcription, f.queries, transcriptionExpansions, transcriptionTexts);
        same = same && productionTexts == transcriptionTexts;
    }
    if (!same) state.SkipWithError("the two searches gave different routes");
    const double queries = static_cast<double>(f.queries.size() * state.iterations());
    state.counters["prod_queries/s"] = queries / productionSeconds;
    state.counters["ref_queries/s"] = queries / transcriptionSeconds;
    state.counters["prod_expansions/s"] = static_cast<double>(productionExpansions) / productionSeconds;
    state.counters["ref_expansions/s"] = static_cast<double>(transcriptionExpansions) / transcriptionSeconds;
    state.counters["queries"] = static_cast<double>(f.queries.size());
    const double speedup = transcriptionSeconds / productionSeconds;
    state.counters["speedup"] = speedup;
    if (side >= 512) citadel::bench::ReportGoal(state, ">= 10x the transcription", speedup >= 10);
}
BENCHMARK(BM_Routes)
    ->Args({256, 20})
    ->Args({256, 35})
    ->Args({512, 20})
    ->Args({512, 35})
    ->Args({1024, 20})
    ->Args({1024, 35})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The production search alone, for its per-query time.
void BM_ProductionOnly(benchmark::State& state) {
    const Fixture f = Make(static_cast<std::int32_t>(state.range(0)), static_cast<int>(state.range(1)));
    AStar production(f.grid);
    std::int64_t expansions = 0;
    std::vector<std::string> texts;
    for (auto _ : state) RunAll(production, f.queries, expansions, texts);
    state.SetItemsProcessed(static_cast<std::int64_t>(f.queries.size()) * state.iterations());
    state.counters["expansions"] =
        benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(texts);
}
BENCHMARK(BM_ProductionOnly)->Args({512, 20})->Args({512, 35})->Args({1024, 20})->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A route right after a script opened or closed one cell (a building
// placed or removed), beside the same routes on an unchanged map: the grid
// folds the change into its connected pieces instead of labelling the
// whole map again.
void RouteQueries(benchmark::State& state, bool changeCell) {
    const Fixture f = Make(static_cast<std::int32_t>(state.range(0)), 20);
    AStar production(f.grid);
    std::vector<std::string> texts;
    std::int64_t expansions = 0;
    const auto cell = f.grid->getNodeBy(f.grid->gridWidth() / 3, f.grid->gridHeight() / 3);
    if (!cell) {
        state.SkipWithError("the map has no cell to change there");
        return;
    }
    bool walkable = cell->walkable();
    std::size_t next = 0;
    for (auto _ : state) {
        if (changeCell) {
            walkable = !walkable;
            cell->set_walkable(walkable);
        }
        const std::vector<Query> one{f.queries[next++ % f.queries.size()]};
        RunAll(production, one, expansions, texts);
    }
    state.counters["full_relabels"] = static_cast<double>(f.grid->pieceRebuilds());
}
void BM_RouteAfterCellChange(benchmark::State& state) { RouteQueries(state, true); }
void BM_RouteOnUnchangedMap(benchmark::State& state) { RouteQueries(state, false); }
// The first route on a freshly loaded map: the grid prepares its packed
// cells and labels its connected pieces once, here.
void BM_FirstRouteOnFreshMap(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const auto map = GameFramework::testing::MakeRandomMap(side, side, 0.2, 2, static_cast<std::uint32_t>(side * 100 + 20));
    const Fixture f = Make(side, 20);
    std::vector<std::string> texts;
    std::int64_t expansions = 0;
    const std::vector<Query> one(f.queries.begin(), f.queries.begin() + 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_shared<MapGrid>(map.terrain, map.areas);
        AStar production(grid);
        state.ResumeTiming();
        RunAll(production, one, expansions, texts);
    }
}
BENCHMARK(BM_FirstRouteOnFreshMap)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RouteAfterCellChange)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteOnUnchangedMap)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
