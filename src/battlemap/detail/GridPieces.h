// The connected pieces of a grid's packed cells: cells joined by the
// search's own steps (eight neighbours, open, same region). Two cells in
// different pieces have no route between them, so a search between them
// is answered before it starts.
//
// A script that opens or closes one cell must not cost a labelling of the
// whole map on the next route, so changes are folded in as they come: an
// opened cell joins the pieces around it (labels are merged through a
// union-find over labels), a closed cell only drops its label. Closing may
// split a piece, which the labels then do not show; they still never call
// two connected cells apart, which is the only answer that must be exact.
// A search that runs out of cells between two cells of one piece shows the
// split, and the pieces are labelled afresh before the next check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GameFramework::detail {

// The eight neighbours' offsets in the padded cell layout of row stride
// `stride` (the border cells are never open, so no neighbour of an inner
// cell lies outside).
std::array<std::int64_t, 8> NeighbourOffsets(std::int64_t stride);

class GridPieces {
public:
    // A cell whose packed code changed, and its code before the change.
    struct Change {
        std::size_t cell;
        std::uint32_t before;
    };

    // Forgets every label; the next PieceOf labels the grid afresh.
    void Invalidate() { _built = false; }
    // Folds changed cells into the labels (nothing to do while they are
    // not built). `code` already holds the cells' new codes.
    void Update(const std::vector<std::uint32_t>& code, std::int64_t stride, const std::vector<Change>& changes);
    // The piece of a packed cell (0 for a cell that is not open).
    std::uint32_t PieceOf(const std::vector<std::uint32_t>& code, std::int64_t stride, std::size_t cell);
    // A search between two cells of one piece ran out of cells.
    void SearchFoundNoRoute() {
        if (_maySplit) _built = false;
    }

    // Full labellings so far (tests and benchmarks).
    std::int64_t rebuilds() const { return _rebuilds; }

private:
    void _Rebuild(const std::vector<std::uint32_t>& code, std::int64_t stride);
    void _Join(const std::vector<std::uint32_t>& code, std::int64_t stride, std::size_t cell);
    std::uint32_t _Root(std::uint32_t label);
    std::uint32_t _NewLabel();

    std::vector<std::uint32_t> _label;   // per packed cell
    std::vector<std::uint32_t> _parent;  // per label; a root is its own parent
    bool _built = false;
    bool _maySplit = false;
    std::int64_t _rebuilds = 0;
};

}  // namespace GameFramework::detail
