#include "battlemap/detail/OpenList.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace GameFramework::detail {

std::size_t InsertionPosition(std::size_t less, std::size_t equal, std::size_t n) {
    if (n == 0 || less == 0) return 0;  // empty, or f <= first
    if (less == n) return n;            // f > last
    if (less + equal == n) return n - 1;  // f == last
    // Entry at index i compares as smaller (i < less), equal, or larger.
    std::size_t lo = 0;
    std::size_t hi = n;
    while (true) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (mid >= less && mid < less + equal) return mid;
        if (mid < less) {
            lo = mid + 1;
            if (lo == hi) break;
        } else if (hi - lo >= 2) {
            hi = mid;
        } else {
            break;
        }
    }
    return lo < less ? lo + 1 : lo;
}

void OpenList::Clear() {
    // Blocks are kept for the next search.
    _order.clear();
    _free.resize(_blocks.size());
    std::iota(_free.begin(), _free.end(), 0u);
    _size = 0;
}

std::uint32_t OpenList::_NewBlock() {
    if (!_free.empty()) {
        const std::uint32_t id = _free.back();
        _free.pop_back();
        _blocks[id].begin = _blocks[id].end = 0;
        return id;
    }
    _blocks.emplace_back();
    return static_cast<std::uint32_t>(_blocks.size() - 1);
}

void OpenList::_Count(float f, std::size_t& less, std::size_t& equal) const {
    std::size_t prefix = 0;
    std::size_t lessCount = _size;
    std::size_t lessEqCount = _size;
    bool lessFound = false;
    for (const std::uint32_t id : _order) {
        const Block& b = _blocks[id];
        const Entry* first = b.entries + b.begin;
        const Entry* last = b.entries + b.end;
        if (!lessFound && (last - 1)->f >= f) {
            lessCount = prefix + static_cast<std::size_t>(
                                     std::lower_bound(first, last, f, [](const Entry& e, float v) { return e.f < v; }) - first);
            lessFound = true;
        }
        if (lessFound && (last - 1)->f > f) {
            lessEqCount = prefix + static_cast<std::size_t>(
                                       std::upper_bound(first, last, f, [](float v, const Entry& e) { return v < e.f; }) - first);
            break;
        }
        prefix += b.count();
    }
    less = lessCount;
    equal = lessEqCount - lessCount;
}

void OpenList::_InsertAt(std::size_t position, Entry entry) {
    if (_order.empty()) _order.push_back(_NewBlock());
    std::size_t k = 0;
    std::size_t prefix = 0;
    while (k + 1 < _order.size() && prefix + _blocks[_order[k]].count() < position) prefix += _blocks[_order[k++]].count();
    Block* b = &_blocks[_order[k]];
    std::size_t local = position - prefix;
    if (b->count() == kBlock) {
        const std::uint32_t id = _NewBlock();
        b = &_blocks[_order[k]];  // _blocks may have grown
        Block& upper = _blocks[id];
        const std::uint32_t half = kBlock / 2;
        std::memcpy(upper.entries, b->entries + b->begin + half, sizeof(Entry) * half);
        upper.begin = 0;
        upper.end = half;
        b->end = b->begin + half;
        _order.insert(_order.begin() + static_cast<std::ptrdiff_t>(k) + 1, id);
        if (local > half) {
            b = &upper;
            local -= half;
        }
    }
    if (b->end == kBlock) {
        std::memmove(b->entries, b->entries + b->begin, sizeof(Entry) * b->count());
        b->end -= b->begin;
        b->begin = 0;
    }
    Entry* at = b->entries + b->begin + local;
    std::memmove(at + 1, at, sizeof(Entry) * (b->end - b->begin - local));
    *at = entry;
    ++b->end;
    ++_size;
}

void OpenList::Insert(float f, std::uint32_t item) {
    std::size_t less = 0;
    std::size_t equal = 0;
    _Count(f, less, equal);
    _InsertAt(InsertionPosition(less, equal, _size), Entry{f, item});
}

std::uint32_t OpenList::PopFront() {
    Block& b = _blocks[_order.front()];
    const std::uint32_t item = b.entries[b.begin++].item;
    --_size;
    if (b.begin == b.end) {
        _free.push_back(_order.front());
        _order.erase(_order.begin());
    }
    return item;
}

std::vector<std::uint32_t> OpenList::Items() const {
    std::vector<std::uint32_t> items;
    for (const std::uint32_t id : _order)
        for (std::uint32_t i = _blocks[id].begin; i < _blocks[id].end; ++i) items.push_back(_blocks[id].entries[i].item);
    return items;
}

}  // namespace GameFramework::detail
