// One existing cell of the battle-map grid. Nodes are shared: the grid,
// the gates that list the cell and scripts holding it all refer to the same
// object, which stays valid after its grid has been replaced or destroyed.
//
// Changing `walkable` or `areaid` notes the cell in the grid's change log,
// so the path finder's packed copy of the grid catches up before its next
// search. A node whose grid is gone still notes into the orphaned log,
// which nobody reads any more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Vector.h"

namespace GameFramework {

namespace detail {
// Cells whose walkability or area changed since the path finder last
// looked. Past a limit the log stops listing and asks for a full rebuild.
struct CellChanges {
    std::vector<std::uint64_t> cells;  // row | col << 32
    bool everything = false;
    std::size_t limit = 0;

    void Note(std::int32_t row, std::int32_t col);
};
}  // namespace detail

class GridNode {
public:
    GridNode() = default;
    GridNode(std::int32_t row, std::int32_t col, citadel::engine::Vector2 point,
             std::shared_ptr<detail::CellChanges> changes);

    std::int32_t areaid() const { return _areaid; }
    void set_areaid(std::int32_t value);
    std::int32_t col() const { return _col; }
    std::int32_t row() const { return _row; }
    bool walkable() const { return _walkable; }
    void set_walkable(bool value);
    citadel::engine::Vector2 point() const { return _point; }
    float x() const { return _point.x; }
    float y() const { return _point.y; }

    // "GridNode[col=3,row=2,able=True]"
    std::string ToString() const;

private:
    void _Changed();

    std::int32_t _areaid = 0;
    std::int32_t _col = 0;
    std::int32_t _row = 0;
    bool _walkable = true;
    citadel::engine::Vector2 _point;
    std::shared_ptr<detail::CellChanges> _changes;
};

}  // namespace GameFramework
