/*
 * Labels connected groups of open cells so that two cells can be compared by piece number. The
 * first PieceOf call floods the whole grid; after that Update adjusts labels for changed cells,
 * merging pieces through a union-find forest in _parent. Merging is cheap, but splitting is not
 * done here, only noted in _maySplit.
 */
#include "battlemap/detail/GridPieces.h"

namespace GameFramework::detail {

namespace {

// Drops the lowest bit, so codes 2 and 3 share region 1. Open cells need a code of 2 or more, as 1
// would land in region 0 with the closed cells.
std::uint32_t RegionOf(std::uint32_t code) { return code >> 1; }

}  // namespace

// The eight surrounding cells in a row-by-row array; stride 10 gives -11, -10, -9, 1, 11, 10, 9,
// -1. Callers add these without bounds checks, so open cells must not lie on the outer edge.
std::array<std::int64_t, 8> NeighbourOffsets(std::int64_t stride) {
    return {-1 - stride, -stride, 1 - stride, 1, 1 + stride, stride, -1 + stride, -1};
}

// A label is its own index in _parent, and a label that is its own parent is a root.
std::uint32_t GridPieces::_NewLabel() {
    const auto label = static_cast<std::uint32_t>(_parent.size());
    _parent.push_back(label);
    return label;
}

std::uint32_t GridPieces::_Root(std::uint32_t label) {
    while (_parent[label] != label) {
        // Shortens the chain while walking: with 4 -> 3 -> 2 -> 1, label 4 is relinked to 2.
        _parent[label] = _parent[_parent[label]];
        label = _parent[label];
    }
    return label;
}

void GridPieces::_Rebuild(const std::vector<std::uint32_t>& code, std::int64_t stride) {
    ++_rebuilds;
    _label.assign(code.size(), 0);
    _parent.assign(1, 0);  // label 0: not open
    const auto around = NeighbourOffsets(stride);
    std::vector<std::size_t> stack;
    for (std::size_t seed = 0; seed < code.size(); ++seed) {
        if (code[seed] == 0 || _label[seed] != 0) continue;
        const std::uint32_t label = _NewLabel();
        const std::uint32_t region = RegionOf(code[seed]);
        _label[seed] = label;
        stack.assign(1, seed);
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            for (const std::int64_t d : around) {
                const auto j = static_cast<std::size_t>(static_cast<std::int64_t>(at) + d);
                if (RegionOf(code[j]) != region || _label[j] != 0) continue;
                // Labelled before being pushed, so no cell enters the stack twice.
                _label[j] = label;
                stack.push_back(j);
            }
        }
    }
    _built = true;
    _maySplit = false;
}

// An open cell takes the piece of its open neighbours of the same region,
// merging their pieces; alone, it starts a piece of its own.
void GridPieces::_Join(const std::vector<std::uint32_t>& code, std::int64_t stride, std::size_t cell) {
    const std::uint32_t region = RegionOf(code[cell]);
    std::uint32_t root = 0;
    for (const std::int64_t d : NeighbourOffsets(stride)) {
        const auto j = static_cast<std::size_t>(static_cast<std::int64_t>(cell) + d);
        if (_label[j] == 0 || RegionOf(code[j]) != region) continue;
        const std::uint32_t other = _Root(_label[j]);
        if (root == 0) {
            root = other;
        } else if (other != root) {
            // Links one root under the other, which moves every cell of that piece at once without
            // relabelling.
            _parent[other] = root;
        }
    }
    _label[cell] = root != 0 ? root : _NewLabel();
}

// `code` must already hold the new values, with the old ones in `changes`. Before the first flood
// there is nothing to adjust.
void GridPieces::Update(const std::vector<std::uint32_t>& code, std::int64_t stride,
                        const std::vector<Change>& changes) {
    if (!_built) return;
    // Every changed cell leaves its old piece first, so no cell joins
    // through a neighbour's label from before that neighbour's change.
    for (const Change& c : changes) {
        // A change within one region, such as 2 to 3, keeps its piece.
        if (RegionOf(c.before) == RegionOf(code[c.cell])) continue;
        if (_label[c.cell] != 0) _maySplit = true;
        _label[c.cell] = 0;
    }
    // The label test skips cells that kept their piece and cells listed twice.
    for (const Change& c : changes)
        if (code[c.cell] != 0 && _label[c.cell] == 0) _Join(code, stride, c.cell);
}

// Returns 0 for a closed cell. Different numbers mean separate pieces; equal ones may cover a
// piece that has been cut since the last flood.
std::uint32_t GridPieces::PieceOf(const std::vector<std::uint32_t>& code, std::int64_t stride, std::size_t cell) {
    if (!_built) _Rebuild(code, stride);
    return _label[cell] == 0 ? 0 : _Root(_label[cell]);
}

}  // namespace GameFramework::detail
