// A line-by-line transcription of the route search as the map format's
// authors wrote it: list-based open list, a closed-set byte array cleared
// per search, freshly allocated nodes, neighbour walls tested cell by cell.
// It is slow on purpose and serves as the yardstick the production search
// must match route for route.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "battlemap/AStar.h"
#include "battlemap/MapGrid.h"

namespace GameFramework::reference {

class ReferenceAStar {
public:
    explicit ReferenceAStar(std::shared_ptr<MapGrid> grid);

    std::optional<std::vector<citadel::engine::Vector2>> FindPath(float startX, float startY, float endX, float endY);

    // The open-list insertion on its own, for tests of the tie rule.
    static void InsertSorted(std::vector<std::shared_ptr<AStarNode>>& list, std::shared_ptr<AStarNode> node);

    std::int64_t lastExpansions = 0;

private:
    bool _IsWalkable(std::int64_t row, std::int64_t col) const;
    bool _BalkRound(std::int64_t row, std::int64_t col, std::int64_t r) const;
    std::shared_ptr<GridNode> _AmendNode(std::int64_t row, std::int64_t col) const;
    std::shared_ptr<GridNode> _GetAbleNodeBy(float x, float y, bool& hasAmend) const;
    bool _IsBalkPath(float sx, float sy, float tx, float ty, std::int32_t areaId) const;
    std::vector<std::shared_ptr<GridNode>> _Search();
    std::vector<std::shared_ptr<GridNode>> _BuildChain() const;
    std::vector<citadel::engine::Vector2> _OptimizationPath(const std::vector<std::shared_ptr<GridNode>>& chain) const;

    std::shared_ptr<MapGrid> _grid;
    std::int32_t _gridWidth;
    std::int32_t _gridHeight;
    std::shared_ptr<AStarNode> _startNode;
    std::shared_ptr<AStarNode> _endNode;
    std::vector<std::shared_ptr<AStarNode>> _openList;
    std::vector<std::vector<unsigned char>> _closeSet;  // [col][row]
};

}  // namespace GameFramework::reference
