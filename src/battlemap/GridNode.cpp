/*
 * Keeps a cell's walkability and area, and reports real changes to a log shared with the grid.
 */
#include "battlemap/GridNode.h"

#include <fmt/format.h>

#include "platform/engine/Numbers.h"

namespace GameFramework {

void detail::CellChanges::Note(std::int32_t row, std::int32_t col) {
    if (everything) return;
    // At the limit the list is dropped for a single flag, which bounds memory; later notes then
    // return at once.
    if (cells.size() >= limit) {
        cells.clear();
        everything = true;
        return;
    }
    // The unsigned casts stop sign extension from spilling into the other half: row 2, col 3 packs
    // as 0x300000002.
    cells.push_back(static_cast<std::uint32_t>(row) | (std::uint64_t{static_cast<std::uint32_t>(col)} << 32));
}

GridNode::GridNode(std::int32_t row, std::int32_t col, citadel::engine::Vector2 point,
                   std::shared_ptr<detail::CellChanges> changes)
    : _col(col), _row(row), _point(point), _changes(std::move(changes)) {}

void GridNode::set_areaid(std::int32_t value) {
    // Writing the same value logs nothing, so it costs no refresh.
    if (value == _areaid) return;
    _areaid = value;
    _Changed();
}

void GridNode::set_walkable(bool value) {
    if (value == _walkable) return;
    _walkable = value;
    _Changed();
}

void GridNode::_Changed() {
    if (_changes) _changes->Note(_row, _col);
}

std::string GridNode::ToString() const {
    return fmt::format("GridNode[col={},row={},able={}]", _col, _row, citadel::engine::BoolText(_walkable));
}

}  // namespace GameFramework
