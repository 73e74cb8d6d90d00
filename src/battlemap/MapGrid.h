// The battle-map walkability grid in grid coordinates (grid x = world z,
// grid y = world x). Cell (row, col) spans grid x from _offsetX + row - 0.5
// (inclusive) to _offsetX + row + 0.5 (exclusive), and likewise for col
// along grid y.
//
// Terrain data is outside input: the header is validated and bounded
// before anything is allocated, and a grid is only made whole — a failed
// build throws citadel::ScriptError and leaves nothing behind.
//
// Cell indexes are 64-bit wherever a row or column may come from a
// conversion of an outside coordinate (the smallest int32 marks NaN,
// infinities and out-of-range values), so neighbour offsets never
// overflow.
//
// Beside the shared GridNode objects the grid keeps a packed copy for the
// path finder: per cell "exists and walkable", "next to a wall" (balkRound
// with radius 1) and the area id, laid out with a one-cell border of
// closed cells so neighbour steps need no bounds test. Node changes are
// applied to it lazily (see GridNode).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battlemap/GridNode.h"
#include "battlemap/detail/GridPieces.h"
#include "platform/engine/Vector.h"

namespace GameFramework {

// The path finder's view of a grid (see the file comment).
// The search itself reads one word per cell, `code`: 0 for a cell that is
// not OPEN, else (region << 1) | WALL, where region numbers the cell's area
// id from 1 (see `regions`), so "open and in the start's area" is a single
// comparison.
struct SearchCells {
    static constexpr std::uint8_t OPEN = 1;  // exists and walkable
    static constexpr std::uint8_t WALL = 2;  // some neighbour is not OPEN
    std::int64_t stride = 0;                 // gridWidth + 2
    std::vector<std::uint8_t> flags;
    std::vector<std::int32_t> area;
    std::vector<std::uint32_t> code;
    std::unordered_map<std::int32_t, std::uint32_t> regions;  // area id -> region (1, 2, ...)

    std::int64_t Index(std::int64_t row, std::int64_t col) const { return (col + 1) * stride + row + 1; }
    // The region of `areaId`, numbered on first sight.
    std::uint32_t RegionOf(std::int32_t areaId) {
        return regions.try_emplace(areaId, static_cast<std::uint32_t>(regions.size() + 1)).first->second;
    }
};

class MapGrid {
public:
    static constexpr float SIDE_LENGTH = 1.0f;
    static constexpr float SEARCH_UNIT = 0.5f;
    static constexpr float GRID_SIZE_HALF = 0.5f;
    // Bounds on terrain headers: larger grids are refused as malformed.
    static constexpr std::int64_t MAX_SIDE = 1 << 16;
    static constexpr std::int64_t MAX_CELLS = std::int64_t{1} << 22;

    // Builds the grid from terrain bytes and optional area-id bytes; throws
    // citadel::ScriptError on malformed data.
    MapGrid(std::string_view data, std::optional<std::string_view> areaData);
    MapGrid(const MapGrid&) = delete;
    MapGrid& operator=(const MapGrid&) = delete;

    void InitTerrain(std::string_view data, std::optional<std::string_view> areaData);

    std::int32_t gridWidth() const { return _gridWidth; }
    std::int32_t gridHeight() const { return _gridHeight; }
    float OffsetX() const { return _offsetX; }
    float OffsetY() const { return _offsetY; }

    std::int32_t toRow(float x) const;
    std::int32_t toCol(float y) const;
    float toX(std::int32_t row) const;
    float toY(std::int32_t col) const;

    // The stored entry, or nullptr outside the grid or for an empty cell.
    const std::shared_ptr<GridNode>& getNode(float x, float y) const;
    const std::shared_ptr<GridNode>& getNodeBy(std::int64_t row, std::int64_t col) const;
    const std::shared_ptr<GridNode>& getAbleNode(std::int64_t row, std::int64_t col) const;
    // Makes a walkable node at the cell's lower corner; nullptr outside the grid.
    std::shared_ptr<GridNode> CreateNode(std::int64_t row, std::int64_t col);
    std::shared_ptr<GridNode> getAbleNodeBy(float x, float y, bool& hasAmend) const;
    std::shared_ptr<GridNode> AmendNode(std::int64_t row, std::int64_t col) const;
    // The nearest walkable cell on rings 2..15 around (row, col), or nullptr.
    std::shared_ptr<GridNode> GetWalkPointNearestNode(std::int64_t row, std::int64_t col) const;

    bool balkRound(std::int64_t row, std::int64_t col, std::int64_t r) const;
    bool CanWalkRound(std::int64_t row, std::int64_t col) const;
    bool IsWalkable(float x, float y) const;
    bool _IsWalkable(std::int64_t row, std::int64_t col) const;
    bool IsWalkable(citadel::engine::Vector2 pt) const { return IsWalkable(pt.x, pt.y); }
    bool IsWalkable(citadel::engine::Vector3 pt) const { return IsWalkable(pt.x, pt.z); }
    // areaid of the cell getAbleNodeBy picks, 0 when none.
    std::int32_t GetPointAreaId(float x, float y) const;
    bool CheckInTerrain(float x, float y) const;
    bool CheckInTerrain(citadel::engine::Vector3 pt) const { return CheckInTerrain(pt.x, pt.z); }

    // World position (y = 0) of the last walkable cell along a heading.
    citadel::engine::Vector3 GetWalkPoint(citadel::engine::Vector3 spt, float angle, float dis) const;
    bool IsPathWalkable(citadel::engine::Vector3 pt, float radian, float distance) const;
    std::int32_t GetCanMoveAngel(float x, float y, std::int32_t angle, float speed) const;
    citadel::engine::Vector3 GetOffsetEnable(citadel::engine::Vector3 pt, std::int32_t angle, float speed) const;
    citadel::engine::Vector2 GetNodePosByAngelEx(std::int64_t row, std::int64_t col, float angle) const;
    static std::int32_t GetNodeAngel(std::int64_t row, std::int64_t col, std::int64_t tRow, std::int64_t tCol);
    std::int32_t _GetLeanAngel(std::int64_t row, std::int64_t col, std::int64_t tRow, std::int64_t tCol) const;
    static float _StandardAngle(float a);

    // Straight-line test, true when obstructed (areaId -1: any area).
    bool isBalkPath(float sx, float sy, float tx, float ty, std::int32_t areaId) const;
    bool isBalkPath(const GridNode& sNode, const GridNode& tNode) const;

    // Drops every cell: the grid keeps its size but no cell exists.
    void Destroy();

    // The packed copy, brought up to date with node changes first.
    const SearchCells& searchCells() const;
    // The connected piece of a packed cell: cells joined by the search's
    // own steps (eight neighbours, open, same area); 0 for a cell that is
    // not open. Two cells in different pieces have no route between them.
    // Kept up to date with cell changes (see detail/GridPieces.h).
    std::uint32_t pieceOf(std::int64_t cell) const;
    // A search between two cells of one piece found no route: a closed
    // cell may have split the piece, so the pieces are labelled afresh.
    void searchFoundNoRoute() const { _pieces.SearchFoundNoRoute(); }
    // Full labellings of the pieces so far (tests and benchmarks).
    std::int64_t pieceRebuilds() const { return _pieces.rebuilds(); }
    // Number of existing cells (for pictures and tests).
    std::int64_t nodeCount() const;

private:
    struct Cell {
        std::int64_t row;
        std::int64_t col;
    };
    // The orthogonal neighbour a heading points to; the cell itself (and an
    // error line) for an angle outside the handled range.
    static Cell _CellByAngle(std::int64_t row, std::int64_t col, float angle);
    std::int64_t _Index(std::int64_t row, std::int64_t col) const { return col * _gridWidth + row; }
    bool _Inside(std::int64_t row, std::int64_t col) const {
        return row >= 0 && col >= 0 && row < _gridWidth && col < _gridHeight;
    }
    void _RebuildSearchCells() const;
    void _RefreshSearchCell(std::int64_t row, std::int64_t col) const;
    void _RefreshWallBit(std::int64_t row, std::int64_t col) const;
    bool _ProbeOpen(float x, float y, std::int32_t areaId) const;

    std::int32_t _gridWidth = 0;
    std::int32_t _gridHeight = 0;
    float _offsetX = 0;
    float _offsetY = 0;
    std::vector<std::shared_ptr<GridNode>> _data;  // [col * gridWidth + row]
    std::shared_ptr<detail::CellChanges> _changes;
    mutable SearchCells _search;
    mutable detail::GridPieces _pieces;
};

// Rounds a degree value from atan2 and truncates it toward zero; values a
// hair off a whole number (atan2's last bit) count as that number.
std::int32_t TruncatedDegrees(double degrees);

}  // namespace GameFramework
