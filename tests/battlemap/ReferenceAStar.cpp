/*
 * Finds a route over a MapGrid with a plain A* search and returns it as a short list of points.
 * FindPath settles both ends on walkable cells and tries the straight line first; if that is
 * obstructed, _Search produces a chain of cells and _OptimizationPath drops the bends that a
 * straight line can skip. Chains run backwards, from the target side to the start. The start and
 * end nodes, open list and close marks are members that FindPath and _Search prepare for the
 * helpers, so one object handles one search at a time. In this code x maps to rows and y to
 * columns.
 */
#include "battlemap/ReferenceAStar.h"

#include <cmath>
#include <cstdlib>

namespace GameFramework::reference {

using citadel::engine::Vector2;

ReferenceAStar::ReferenceAStar(std::shared_ptr<MapGrid> grid)
    : _grid(std::move(grid)), _gridWidth(_grid->gridWidth()), _gridHeight(_grid->gridHeight()) {}

// A null cell counts as not walkable. Indices are 64-bit and signed because callers step past the
// edges, for example to row -1.
bool ReferenceAStar::_IsWalkable(std::int64_t row, std::int64_t col) const {
    const auto& node = _grid->getNodeBy(row, col);
    return node != nullptr && node->walkable();
}

// Looks at the eight cells exactly r away, not at the cell itself. A missing neighbour counts as
// blocked, so with r = 1 every cell on the grid's border is reported.
bool ReferenceAStar::_BalkRound(std::int64_t row, std::int64_t col, std::int64_t r) const {
    if (!_IsWalkable(row, col - r)) return true;
    if (!_IsWalkable(row, col + r)) return true;
    if (!_IsWalkable(row - r, col)) return true;
    if (!_IsWalkable(row + r, col)) return true;
    if (!_IsWalkable(row - r, col - r)) return true;
    if (!_IsWalkable(row - r, col + r)) return true;
    if (!_IsWalkable(row + r, col - r)) return true;
    if (!_IsWalkable(row + r, col + r)) return true;
    return false;
}

// Looks outwards along eight rays and takes the first walkable cell, so the order of the checks
// decides ties: same row and lower column comes first. Cells off the rays are not considered, and
// null means that no ray met one.
std::shared_ptr<GridNode> ReferenceAStar::_AmendNode(std::int64_t row, std::int64_t col) const {
    if (_gridWidth + _gridHeight < 2) return nullptr;
    for (std::int64_t k = 1; k <= std::int64_t{_gridWidth} + _gridHeight - 1; ++k) {
        if (_IsWalkable(row, col - k)) return _grid->getNodeBy(row, col - k);
        if (_IsWalkable(row, col + k)) return _grid->getNodeBy(row, col + k);
        if (_IsWalkable(row - k, col)) return _grid->getNodeBy(row - k, col);
        if (_IsWalkable(row + k, col)) return _grid->getNodeBy(row + k, col);
        if (_IsWalkable(row - k, col - k)) return _grid->getNodeBy(row - k, col - k);
        if (_IsWalkable(row - k, col + k)) return _grid->getNodeBy(row - k, col + k);
        if (_IsWalkable(row + k, col - k)) return _grid->getNodeBy(row + k, col - k);
        if (_IsWalkable(row + k, col + k)) return _grid->getNodeBy(row + k, col + k);
    }
    return nullptr;
}

// hasAmend is written on each call, so it describes the latest position asked about.
std::shared_ptr<GridNode> ReferenceAStar::_GetAbleNodeBy(float x, float y, bool& hasAmend) const {
    auto node = _grid->getNodeBy(_grid->toRow(x), _grid->toCol(y));
    if (node != nullptr && node->walkable()) {
        hasAmend = false;
        return node;
    }
    hasAmend = true;
    return _AmendNode(_grid->toRow(x), _grid->toCol(y));
}

bool ReferenceAStar::_IsBalkPath(float sx, float sy, float tx, float ty, std::int32_t areaId) const {
    Vector2 start(sx, sy);
    Vector2 target(tx, ty);
    // Two samples per unit: distance 3 gives n = 6 and steps of 0.5. With a fractional n the last
    // sample overshoots; distance 1.2 gives n = 2.4, three steps and 1.5 units covered. The start
    // itself is not sampled.
    float n = Vector2::Distance(start, target) * 2.0f;
    // Identical points would otherwise divide by zero below.
    if (n == 0.0f) return false;
    Vector2 step = (target - start) / n;
    Vector2 p = start;
    while (n > 0.0f) {
        p = p + step;
        n = n - 1.0f;
        const std::int64_t row = _grid->toRow(p.x);
        const std::int64_t col = _grid->toCol(p.y);
        const auto& node = _grid->getNodeBy(row, col);
        if (node == nullptr || !node->walkable()) return true;
        // An areaId of -1 accepts cells of any area.
        if (areaId != -1 && node->areaid() != areaId) return true;
        // The line also needs a clear cell on all sides, so a line along a wall or the grid's
        // border counts as obstructed.
        if (_BalkRound(row, col, 1)) return true;
    }
    return false;
}

// Keeps the list ascending by f. Where equal values go affects which of several equally good
// routes is found, so the tie rules matter as much as the order.
void ReferenceAStar::InsertSorted(std::vector<std::shared_ptr<AStarNode>>& list, std::shared_ptr<AStarNode> node) {
    const float f = node->f;
    const std::size_t n = list.size();
    if (n == 0) {
        list.push_back(node);
        return;
    }
    if (f <= list[0]->f) {
        list.insert(list.begin(), node);
        return;
    }
    if (f > list[n - 1]->f) {
        list.push_back(node);
        return;
    }
    // A value equal to the last goes just before it: adding 3 to 1, 3, 3 puts it at index 2.
    if (f == list[n - 1]->f) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(n - 1), node);
        return;
    }
    std::size_t lo = 0;
    std::size_t hi = n;
    // Binary search over [lo, hi). Adding 5 to 1, 4, 6, 9 looks at 6, then at 4, ends with lo = 2
    // and inserts before the 6. The checks above ensure that f is below the last value, so lo
    // stays a valid index.
    while (true) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (f == list[mid]->f) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(mid), node);
            return;
        }
        if (f > list[mid]->f) {
            lo = mid + 1;
            if (lo == hi) break;
        } else {
            if (hi - lo >= 2) {
                hi = mid;
            } else {
                break;
            }
        }
    }
    const std::size_t at = f > list[lo]->f ? lo + 1 : lo;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), node);
}

std::vector<std::shared_ptr<GridNode>> ReferenceAStar::_Search() {
    // Marks are indexed column first, then row, so _gridHeight is the number of columns here. The
    // table is allocated once and zeroed for later searches.
    if (_closeSet.empty()) {
        _closeSet.assign(static_cast<std::size_t>(_gridHeight), std::vector<unsigned char>(static_cast<std::size_t>(_gridWidth), 0));
    } else {
        for (auto& column : _closeSet)
            for (auto& mark : column) mark = 0;
    }
    _openList.push_back(_startNode);
    // Cells of another area are skipped below, so a target outside the start's area is not
    // reached.
    const std::int32_t areaId = _startNode->node->areaid();
    const GridNode* targetCell = _endNode->node.get();
    std::int64_t count = 0;
    lastExpansions = 0;
    while (count < AStar::COST_MAXVALUE && !_openList.empty()) {
        std::shared_ptr<AStarNode> current = _openList[0];
        _openList.erase(_openList.begin());
        ++count;
        lastExpansions = count;
        const std::int32_t row = current->node->row();
        const std::int32_t col = current->node->col();
        _closeSet[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)] = 1;
        if (current->node.get() == targetCell) {
            // The chain is built from the target's parent and leaves out the target cell. FindPath
            // rules out equal start and end cells, so a parent exists.
            _endNode->parent = current->parent;
            return _BuildChain();
        }
        for (const AStar::Step& step : AStar::NEARBY) {
            const std::int64_t nRow = row + step.row;
            const std::int64_t nCol = col + step.col;
            const auto& next = _grid->getNodeBy(nRow, nCol);
            if (next == nullptr || !next->walkable()) continue;
            if (_closeSet[static_cast<std::size_t>(nCol)][static_cast<std::size_t>(nRow)] != 0) continue;
            if (next->areaid() != areaId) continue;
            auto node = std::make_shared<AStarNode>();
            // Cells touching a block or the border cost 10 more, which steers routes into open
            // space where possible.
            node->g = current->g + step.cost + (_BalkRound(nRow, nCol, 1) ? 10.0f : 0.0f);
            node->f = node->g + static_cast<float>(std::abs(next->row() - targetCell->row())) +
                      static_cast<float>(std::abs(next->col() - targetCell->col()));
            node->node = next;
            node->parent = current;
            InsertSorted(_openList, node);
            // Marked as soon as it is queued, so a cell enters the list once and keeps its first
            // parent, even if a cheaper way to it appears later.
            _closeSet[static_cast<std::size_t>(nCol)][static_cast<std::size_t>(nRow)] = 99;
        }
    }
    return {};
}

// Follows the parents back to the start and keeps the cells where the direction changes. For
// (0,0), (0,1), (0,2), (1,3) and target (2,3) the result is (1,3), (0,2), (0,0).
std::vector<std::shared_ptr<GridNode>> ReferenceAStar::_BuildChain() const {
    std::vector<std::shared_ptr<GridNode>> path;
    std::shared_ptr<AStarNode> node = _endNode->parent;
    if (node == _startNode) {
        path.push_back(node->node);
        return path;
    }
    path.push_back(node->node);
    while (true) {
        const int dRow = node->parent->node->row() - node->node->row();
        const int dCol = node->parent->node->col() - node->node->col();
        std::shared_ptr<AStarNode> next = node->parent;
        while (next != _startNode && next->parent->node->row() - next->node->row() == dRow &&
               next->parent->node->col() - next->node->col() == dCol) {
            next = next->parent;
        }
        path.push_back(next->node);
        if (next == _startNode) break;
        node = next;
    }
    return path;
}

// Works from the start, which is last in the chain and must exist. When the line from the anchor
// to a bend is obstructed, the bend before it becomes the next anchor and is kept.
std::vector<Vector2> ReferenceAStar::_OptimizationPath(const std::vector<std::shared_ptr<GridNode>>& chain) const {
    std::vector<Vector2> points;
    const int m = static_cast<int>(chain.size());
    std::shared_ptr<GridNode> anchor = chain[static_cast<std::size_t>(m - 1)];
    points.push_back(anchor->point());
    if (m < 3) return points;
    // The bend next to the start needs no test, as the chain runs straight between them.
    for (int i = m - 3; i >= 0; --i) {
        const auto& p = chain[static_cast<std::size_t>(i)];
        if (_IsBalkPath(anchor->point().x, anchor->point().y, p->point().x, p->point().y, -1)) {
            anchor = chain[static_cast<std::size_t>(i + 1)];
            points.push_back(anchor->point());
        }
    }
    points.push_back(chain[0]->point());
    return points;
}

std::optional<std::vector<Vector2>> ReferenceAStar::FindPath(float startX, float startY, float endX, float endY) {
    lastExpansions = 0;
    bool hasAmend = false;
    auto startCell = _GetAbleNodeBy(startX, startY, hasAmend);
    // This overwrites the flag from the start lookup, so the test below concerns the end alone.
    auto endCell = _GetAbleNodeBy(endX, endY, hasAmend);
    _startNode = std::make_shared<AStarNode>();
    _startNode->node = startCell;
    _endNode = std::make_shared<AStarNode>();
    _endNode->node = endCell;
    std::optional<std::vector<Vector2>> route;
    // No route is returned if either end has no usable cell or both fall in the same one.
    if (startCell == nullptr || !startCell->walkable() || endCell == nullptr || !endCell->walkable() ||
        startCell == endCell) {
        _startNode = nullptr;
        _endNode = nullptr;
        return route;
    }
    if (hasAmend) {
        endX = endCell->point().x;
        endY = endCell->point().y;
    }
    if (!_IsBalkPath(startX, startY, endX, endY, startCell->areaid())) {
        route = std::vector<Vector2>{Vector2(endX, endY)};
    } else {
        const auto chain = _Search();
        if (!chain.empty()) {
            auto points = _OptimizationPath(chain);
            // The first point is the start cell, which the route leaves out; the exact end
            // position is added last.
            points.erase(points.begin());
            points.push_back(Vector2(endX, endY));
            route = points;
        }
        // _Search appends to this list without emptying it, so leftovers would leak into the next
        // search.
        _openList.clear();
    }
    _startNode = nullptr;
    _endNode = nullptr;
    return route;
}

}  // namespace GameFramework::reference
