// The path finder's open list: entries kept sorted by f, with the exact
// insertion rule of the original list-based search.
//
// That rule (empty: append; f <= first: front; f > last: append; f == last:
// before the last; else a binary search that inserts where it first meets
// an equal f) places a new entry among the entries of equal f at a spot
// that depends only on how many entries are smaller (less), how many are
// equal (equal) and the list length. InsertionPosition replays the binary
// search on those three counts, so the list can be stored in any structure
// that counts and inserts by position.
//
// The search's f values are whole numbers (step costs, wall cost and the
// cell-count estimate all are), and the live ones lie within a few step
// costs of each other: a new entry's f exceeds the f just taken by at least
// the smallest step cost less the estimate's change (10 - 2) and at most
// the largest step plus the wall cost plus that change (14 + 10 + 2). So
// the list is a ring of kSpan buckets, one per f, each holding its entries
// in list order: counting the smaller entries adds a few bucket counts, an
// insert shifts only inside its bucket, and taking the front advances a
// cursor in the first bucket. Buckets are recycled, so a search allocates
// nothing once warm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GameFramework::detail {

std::size_t InsertionPosition(std::size_t less, std::size_t equal, std::size_t n);

class OpenList {
public:
    // Live f values must be whole numbers less than kSpan apart.
    static constexpr std::int32_t kSpan = 64;

    void Clear();
    bool empty() const { return _size == 0; }
    std::size_t size() const { return _size; }
    void Insert(float f, std::uint32_t item);
    // The first entry's item; the list must not be empty.
    std::uint32_t PopFront();
    // Items in list order (tests).
    std::vector<std::uint32_t> Items() const;

private:
    struct Bucket {
        std::uint32_t head = 0;  // entries before head have been taken
        std::vector<std::uint32_t> items;
    };
    static std::size_t Slot(std::int32_t f) { return static_cast<std::uint32_t>(f) & (kSpan - 1); }
    // Entries whose f lies in [_front, f).
    std::size_t CountBelow(std::int32_t f) const;

    std::array<Bucket, kSpan> _buckets;
    std::array<std::uint32_t, 2 * kSpan> _counts{};  // per slot, then the same again
    std::uint64_t _occupied = 0;  // bit s: slot s holds entries
    std::int32_t _front = 0;      // the smallest live f
    std::size_t _size = 0;
};

}  // namespace GameFramework::detail
