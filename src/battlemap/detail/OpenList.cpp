#include "battlemap/detail/OpenList.h"

#include <algorithm>

namespace GameFramework::detail {

std::size_t InsertionPosition(std::size_t less, std::size_t equal, std::size_t n) {
    if (n == 0 || less == 0) return 0;    // empty, or f <= first
    if (less == n) return n;              // f > last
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
    for (const std::uint32_t id : _order) _free.push_back(id);
    _order.clear();
    _fs.clear();
    _counts.clear();
    _size = 0;
}

void OpenList::Insert(float f, std::uint32_t item) {
    // New entries mostly carry one of the largest f values: count the
    // entries of f and above from the back, the smaller ones follow.
    std::size_t k = _fs.size();
    std::size_t notLess = 0;
    while (k > 0 && !(_fs[k - 1] < f)) notLess += _counts[--k];
    if (k == _fs.size() || _fs[k] != f) {
        std::uint32_t id;
        if (!_free.empty()) {
            id = _free.back();
            _free.pop_back();
        } else {
            id = static_cast<std::uint32_t>(_buckets.size());
            _buckets.emplace_back();
        }
        _buckets[id].head = 0;
        _buckets[id].items.clear();
        const auto at = static_cast<std::ptrdiff_t>(k);
        _fs.insert(_fs.begin() + at, f);
        _counts.insert(_counts.begin() + at, 0u);
        _order.insert(_order.begin() + at, id);
    }
    const std::size_t less = _size - notLess;
    Bucket& bucket = _buckets[_order[k]];
    const std::size_t at = InsertionPosition(less, _counts[k], _size) - less;
    bucket.items.insert(bucket.items.begin() + static_cast<std::ptrdiff_t>(bucket.head + at), item);
    ++_counts[k];
    ++_size;
}

std::uint32_t OpenList::PopFront() {
    Bucket& first = _buckets[_order.front()];
    const std::uint32_t item = first.items[first.head++];
    --_size;
    if (--_counts.front() == 0) {
        _free.push_back(_order.front());
        _order.erase(_order.begin());
        _fs.erase(_fs.begin());
        _counts.erase(_counts.begin());
    }
    return item;
}

std::vector<std::uint32_t> OpenList::Items() const {
    std::vector<std::uint32_t> items;
    for (const std::uint32_t id : _order) {
        const Bucket& b = _buckets[id];
        items.insert(items.end(), b.items.begin() + static_cast<std::ptrdiff_t>(b.head), b.items.end());
    }
    return items;
}

}  // namespace GameFramework::detail
