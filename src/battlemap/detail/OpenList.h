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
// Here the list is a run of buckets, one per distinct f in ascending order,
// each holding its entries in list order. A search's open list spans only a
// few distinct f values at a time (its f grows by one step cost per level),
// so counting the smaller entries walks a handful of buckets and an insert
// shifts only inside one bucket. Taking the front advances a cursor in the
// first bucket. Buckets are recycled, so a search allocates nothing once warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GameFramework::detail {

std::size_t InsertionPosition(std::size_t less, std::size_t equal, std::size_t n);

class OpenList {
public:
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
        std::size_t head = 0;  // entries before head have been taken
        std::vector<std::uint32_t> items;
    };

    // Live buckets by ascending f: their f, entry count and bucket index,
    // kept in parallel arrays so counting scans contiguous memory.
    std::vector<float> _fs;
    std::vector<std::uint32_t> _counts;
    std::vector<std::uint32_t> _order;
    std::vector<Bucket> _buckets;
    std::vector<std::uint32_t> _free;
    std::size_t _size = 0;
};

}  // namespace GameFramework::detail
