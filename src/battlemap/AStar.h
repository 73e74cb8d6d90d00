// A* routes over the walkable cells of a MapGrid, confined to the start's
// area: eight neighbours in the NEARBY order, +10 for entering a cell next
// to a wall, the plain cell-count estimate, no re-queue and no
// corner-cutting check; ties in the open list are settled by its insertion
// rule (see detail/OpenList.h). The cell chain keeps only the ends of
// straight runs and is shortened by straight-line shortcuts.
//
// Speed without changing a route: the grid's packed cells carry the
// "next to a wall" bit and the area as one word, the search reads them
// through bit words filled on first touch (the cells still free to queue,
// which doubles as the closed set), search nodes come from a per-finder
// arena, the open list keeps the insertion rule in a ring of per-f
// buckets, and a target outside the start's area or outside its
// connected piece of the grid is answered before any expansion (the search
// could only fail).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battlemap/MapGrid.h"
#include "battlemap/detail/OpenList.h"
#include "platform/engine/Vector.h"

namespace GameFramework {

// A search node as scripts and the reference search see it.
struct AStarNode {
    float g = 0;
    float f = 0;
    std::shared_ptr<GridNode> node;
    std::shared_ptr<AStarNode> parent;
};

class AStar {
public:
    static constexpr std::int32_t COST_MAXVALUE = 50000;
    struct Step {
        std::int32_t row;
        std::int32_t col;
        float cost;
    };
    static constexpr std::array<Step, 8> NEARBY = {{{-1, -1, 14}, {0, -1, 10}, {+1, -1, 14}, {+1, 0, 10},
                                                    {+1, +1, 14}, {0, +1, 10}, {-1, +1, 14}, {-1, 0, 10}}};
    static constexpr float WALL_COST = 10;
    // The open list holds whole-number f values less than its span apart
    // (see detail/OpenList.h): f rises over one step by at most the
    // dearest step, the wall cost and the estimate's change of 2.
    static constexpr float MaxStepCost() {
        float most = 0;
        for (const Step& step : NEARBY) most = step.cost > most ? step.cost : most;
        return most;
    }

    AStar() = default;
    explicit AStar(std::shared_ptr<MapGrid> grid) { InitGrid(std::move(grid)); }

    void InitGrid(std::shared_ptr<MapGrid> grid);
    const std::shared_ptr<MapGrid>& grid() const { return _grid; }

    // Way points in grid coordinates, or nothing when there is no route.
    // Throws citadel::ScriptError when no grid is bound.
    std::optional<std::vector<citadel::engine::Vector2>> FindPath(float startX, float startY, float endX, float endY);
    // Drops the buffers; FindPath raises afterwards until a grid is bound.
    void Destroy();
    // Milliseconds since 1970-01-01 UTC.
    static double GetTimeStamp();

    // Nodes expanded by the last search (0 when it ran none).
    std::int64_t lastExpansions() const { return _lastExpansions; }

private:
    struct SearchNode {
        float g;
        std::int32_t row;
        std::int32_t col;
        std::uint32_t parent;
    };
    // The target's node index in the arena, or nothing.
    std::optional<std::uint32_t> _Search(const GridNode& start, const GridNode& target);
    std::vector<std::shared_ptr<GridNode>> _Chain(std::uint32_t targetIndex) const;
    std::vector<citadel::engine::Vector2> _OptimizationPath(const std::vector<std::shared_ptr<GridNode>>& chain) const;

    std::shared_ptr<MapGrid> _grid;
    std::int32_t _gridHeight = 0;
    std::int32_t _gridWidth = 0;
    detail::OpenList _openList;
    void _FillWord(std::size_t word, std::uint32_t region);
    // Per 64 cells of the packed layout: the search generation that filled
    // the word (cleared only when the 16-bit generation wraps), the cells
    // still free to queue and their wall bits (see AStar.cpp).
    std::vector<std::uint16_t> _wordStamp;
    std::vector<std::uint64_t> _open;
    std::vector<std::uint64_t> _wall;
    std::uint16_t _generation = 0;
    std::vector<SearchNode> _arena;
    std::int64_t _lastExpansions = 0;
};

// The script text of a route: per way point round(y * 100) ",0," round(x * 100),
// single-precision products, halves to even, points joined by ",".
std::string RouteText(const std::optional<std::vector<citadel::engine::Vector2>>& route);

}  // namespace GameFramework
