#include "battlemap/AStar.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

using citadel::engine::Vector2;

static_assert(AStar::MaxStepCost() + AStar::WALL_COST + 2 < detail::OpenList::kSpan);

void AStar::InitGrid(std::shared_ptr<MapGrid> grid) {
    _grid = std::move(grid);
    _gridWidth = _grid ? _grid->gridWidth() : 0;
    _gridHeight = _grid ? _grid->gridHeight() : 0;
    _wordStamp = {};
    _open = {};
    _wall = {};
    _generation = 0;
}

void AStar::Destroy() {
    _grid.reset();
    _wordStamp = {};
    _open = {};
    _wall = {};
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

// The cells a search may still queue, 64 to a word in the packed layout: a
// bit is set while its cell is open, in the start's region and not yet
// queued, and a second word holds the cells' "next to a wall" bits. A word
// is filled from the packed cells the first time the search touches it
// (stamped with the search generation), so a search pays for the few
// thousand cells around its route, not for the grid; and the bits the
// expansion loop tests stay in the near caches where the packed words
// (four bytes a cell) would not.
void AStar::_FillWord(std::size_t word, std::uint32_t region) {
    const SearchCells& cells = _grid->searchCells();
    const std::uint32_t* code = cells.code.data();
    const std::size_t first = word * 64;
    const std::size_t count = std::min<std::size_t>(64, cells.code.size() - first);
    std::uint64_t open = 0;
    std::uint64_t wall = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t c = code[first + j];
        open |= static_cast<std::uint64_t>((c >> 1) == region) << j;
        wall |= static_cast<std::uint64_t>(c & 1u) << j;
    }
    _open[word] = open;
    _wall[word] = wall;
    _wordStamp[word] = _generation;
}

std::optional<std::uint32_t> AStar::_Search(const GridNode& start, const GridNode& target) {
    const SearchCells& cells = _grid->searchCells();
    const std::size_t words = (cells.code.size() + 63) / 64;
    if (_wordStamp.size() != words) {
        _wordStamp.assign(words, 0);
        _open.assign(words, 0);
        _wall.assign(words, 0);
        _generation = 0;
    }
    if (++_generation == 0) {
        std::fill(_wordStamp.begin(), _wordStamp.end(), std::uint16_t{0});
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
    if (_grid->pieceOf(startCell) != _grid->pieceOf(targetCell)) return std::nullopt;
    std::uint16_t* stamp = _wordStamp.data();
    std::uint64_t* open = _open.data();
    const std::uint64_t* wall = _wall.data();

    const auto startWord = static_cast<std::size_t>(startCell) >> 6;
    _FillWord(startWord, region);
    open[startWord] &= ~(std::uint64_t{1} << (startCell & 63));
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
        if (cell == targetCell) {
            _lastExpansions = expanded;
            return index;
        }
        // The neighbours' words: those of the three columns' ends cover
        // all eight cells.
        for (const std::int64_t end : {cell - stride - 1, cell - stride + 1, cell - 1, cell + 1, cell + stride - 1,
                                       cell + stride + 1}) {
            const auto word = static_cast<std::size_t>(end) >> 6;
            if (stamp[word] != gen) _FillWord(word, region);
        }
        // Which neighbours may be queued, as one mask in NEARBY order, so
        // the loop below visits only those (mostly one or none).
        unsigned free = 0;
        for (std::size_t k = 0; k < NEARBY.size(); ++k) {
            const auto next = static_cast<std::size_t>(cell + delta[k]);
            free |= static_cast<unsigned>((open[next >> 6] >> (next & 63)) & 1u) << k;
        }
        for (; free != 0; free &= free - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(free));
            const auto next = static_cast<std::size_t>(cell + delta[k]);
            const std::size_t word = next >> 6;
            const std::uint64_t bit = std::uint64_t{1} << (next & 63);
            open[word] &= ~bit;
            const std::int32_t row = current.row + NEARBY[k].row;
            const std::int32_t col = current.col + NEARBY[k].col;
            const float g = current.g + NEARBY[k].cost + ((wall[word] & bit) ? WALL_COST : 0.0f);
            const float f = g + static_cast<float>(std::abs(row - targetRow)) + static_cast<float>(std::abs(col - targetCol));
            _arena.push_back(SearchNode{g, row, col, index});
            _openList.Insert(f, static_cast<std::uint32_t>(_arena.size() - 1));
        }
    }
    _lastExpansions = expanded;
    if (_openList.empty()) _grid->searchFoundNoRoute();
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
