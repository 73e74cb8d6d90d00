// The path finder's open list: entries kept sorted by f, with the exact
// insertion rule of the original list-based search.
//
// That rule (empty: append; f <= first: front; f > last: append; f == last:
// before the last; else a binary search that inserts where it first meets
// an equal f) places a new entry among the entries of equal f at a spot
// that depends only on how many entries are smaller (less), how many are
// equal (equal) and the list length. InsertionPosition replays the binary
// search on those three counts, so the list itself can be stored in any
// structure that counts and inserts by position.
//
// Here that structure is a sequence of blocks of at most kBlock entries:
// counting scans block ends and searches one block, inserting shifts at
// most one block and splits it when full, taking the front advances a
// cursor in the first block. No operation shifts the whole list.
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
    static constexpr std::uint32_t kBlock = 128;
    struct Entry {
        float f;
        std::uint32_t item;
    };
    struct Block {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        Entry entries[kBlock];
        std::uint32_t count() const { return end - begin; }
    };

    void _Count(float f, std::size_t& less, std::size_t& equal) const;
    void _InsertAt(std::size_t position, Entry entry);
    std::uint32_t _NewBlock();

    std::vector<Block> _blocks;
    std::vector<std::uint32_t> _order;  // live blocks in list order
    std::vector<std::uint32_t> _free;
    std::size_t _size = 0;
};

}  // namespace GameFramework::detail
