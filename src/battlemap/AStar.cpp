#include "battlemap/AStar.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::engine::Vector2;

void AStar::InitGrid(std::shared_ptr<MapGrid> grid) {
    _grid = std::move(grid);
    _gridWidth = _grid ? _grid->gridWidth() : 0;
    _gridHeight = _grid ? _grid->gridHeight() : 0;
    _closeSet.clear();
    _closeSet.shrink_to_fit();
    _generation = 0;
}

void AStar::Destroy() {
    _grid.reset();
    _closeSet = {};
    _arena = {};
    _openList.Clear();
}

double AStar::GetTimeStamp() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::optional<std::vector<Vector2>> AStar::FindPath(float startX, float startY, float endX, float endY) {
    if (!_grid) throw citadel::ScriptError("FindPath: no map grid is loaded");
    _lastExpansions = 0;
    bool hasAmend = false;
    const auto start = _grid->getAbleNodeBy(startX, startY, hasAmend);
    const auto target = _grid->getAbleNodeBy(endX, endY, hasAmend);
    if (!start || !start->walkable() || !target || !target->walkable() || start == target) return std::nullopt;
    if (hasAmend) {
        endX = target->point().x;
        endY = target->point().y;
    }
    if (!_grid->isBalkPath(startX, startY, endX, endY, start->areaid())) return std::vector<Vector2>{Vector2(endX, endY)};
    if (start->areaid() != target->areaid()) return std::nullopt;

    const auto found = _Search(*start, *target);
    _openList.Clear();
    if (!found) return std::nullopt;
    auto route = _OptimizationPath(_Chain(*found));
    route.erase(route.begin());
    route.emplace_back(endX, endY);
    return route;
}

std::optional<std::uint32_t> AStar::_Search(const GridNode& start, const GridNode& target) {
    const SearchCells& cells = _grid->searchCells();
    if (_closeSet.size() != cells.flags.size()) {
        _closeSet.assign(cells.flags.size(), 0);
        _generation = 0;
    }
    if (++_generation == 0) {
        std::fill(_closeSet.begin(), _closeSet.end(), std::uint16_t{0});
        _generation = 1;
    }
    const std::uint16_t gen = _generation;
    const std::int64_t stride = cells.stride;
    std::int64_t delta[8];
    for (std::size_t k = 0; k < NEARBY.size(); ++k) delta[k] = NEARBY[k].col * stride + NEARBY[k].row;

    // The start is open, so its area has a region.
    const std::uint32_t region = cells.regions.at(start.areaid());
    const std::int32_t targetRow = target.row();
    const std::int32_t targetCol = target.col();
    const std::int64_t targetCell = cells.Index(targetRow, targetCol);
    const std::int64_t startCell = cells.Index(start.row(), start.col());
    // A target outside the start's connected piece is never reached: the
    // search could only fail, after expanding everything it can reach.
    const std::vector<std::uint32_t>& pieces = _grid->components();
    if (pieces[static_cast<std::size_t>(startCell)] != pieces[static_cast<std::size_t>(targetCell)]) return std::nullopt;
    const std::uint32_t* code = cells.code.data();
    std::uint16_t* closed = _closeSet.data();

    _arena.clear();
    _arena.push_back(SearchNode{0.0f, start.row(), start.col(), 0});
    _openList.Clear();
    _openList.Insert(0.0f, 0);
    std::int64_t expanded = 0;
    while (expanded < COST_MAXVALUE && !_openList.empty()) {
        const std::uint32_t index = _openList.PopFront();
        ++expanded;
        const SearchNode current = _arena[index];
        const std::int64_t cell = cells.Index(current.row, current.col);
        closed[cell] = gen;
        if (cell == targetCell) {
            _lastExpansions = expanded;
            return index;
        }
        for (std::size_t k = 0; k < NEARBY.size(); ++k) {
            const std::int64_t next = cell + delta[k];
            const std::uint32_t c = code[next];
            if ((c >> 1) != region || closed[next] == gen) continue;
            const std::int32_t row = current.row + NEARBY[k].row;
            const std::int32_t col = current.col + NEARBY[k].col;
            const float g = current.g + NEARBY[k].cost + ((c & 1u) ? WALL_COST : 0.0f);
            const float f = g + static_cast<float>(std::abs(row - targetRow)) + static_cast<float>(std::abs(col - targetCol));
            _arena.push_back(SearchNode{g, row, col, index});
            _openList.Insert(f, static_cast<std::uint32_t>(_arena.size() - 1));
            closed[next] = gen;
        }
    }
    _lastExpansions = expanded;
    return std::nullopt;
}

std::vector<std::shared_ptr<GridNode>> AStar::_Chain(std::uint32_t targetIndex) const {
    auto cellOf = [&](std::uint32_t i) { return _grid->getNodeBy(_arena[i].row, _arena[i].col); };
    auto stepOf = [&](std::uint32_t i) {
        const SearchNode& n = _arena[i];
        const SearchNode& p = _arena[n.parent];
        return std::pair{p.row - n.row, p.col - n.col};
    };
    std::vector<std::shared_ptr<GridNode>> chain;
    std::uint32_t current = _arena[targetIndex].parent;
    chain.push_back(cellOf(current));
    while (current != 0) {
        const auto step = stepOf(current);
        std::uint32_t next = _arena[current].parent;
        while (next != 0 && stepOf(next) == step) next = _arena[next].parent;
        chain.push_back(cellOf(next));
        current = next;
    }
    return chain;
}

std::vector<Vector2> AStar::_OptimizationPath(const std::vector<std::shared_ptr<GridNode>>& chain) const {
    const std::size_t m = chain.size();
    const GridNode* anchor = chain[m - 1].get();
    std::vector<Vector2> points{anchor->point()};
    if (m < 3) return points;
    for (std::size_t i = m - 2; i-- > 0;) {
        if (_grid->isBalkPath(*anchor, *chain[i])) {
            anchor = chain[i + 1].get();
            points.push_back(anchor->point());
        }
    }
    points.push_back(chain[0]->point());
    return points;
}

std::string RouteText(const std::optional<std::vector<Vector2>>& route) {
    if (!route) return {};
    auto hundredths = [](float v) {
        const float product = v * 100.0f;
        return citadel::engine::FloatToInt32(std::nearbyint(static_cast<double>(product)));
    };
    std::string text;
    for (const Vector2& p : *route) {
        if (!text.empty()) text += ',';
        text += std::to_string(hundredths(p.y));
        text += ",0,";
        text += std::to_string(hundredths(p.x));
    }
    return text;
}

}  // namespace GameFramework
