/*
 * Keeps entries in f order in a ring of buckets and places each new one where a binary search over
 * one flat list would. Insert turns a list position into a place in one bucket; PopFront takes
 * from the front bucket and moves _front on. Counts, mask, _front and _size must change together.
 */
#include "battlemap/detail/OpenList.h"

#include <bit>
#include <cassert>

namespace GameFramework::detail {

static_assert(OpenList::kSpan == 64, "the occupied slots are one 64-bit mask");

std::size_t InsertionPosition(std::size_t less, std::size_t equal, std::size_t n) {
    if (n == 0 || less == 0) return 0;    // empty, or f <= first
    if (less == n) return n;              // f > last
    if (less + equal == n) return n - 1;  // f == last
    // Entry at index i compares as smaller (i < less), equal, or larger.
    std::size_t lo = 0;
    std::size_t hi = n;
    // With less 1, equal 3 and n 6 the first mid is 3, an equal entry, so the new one goes in
    // before the last equal.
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
    // Buckets outside the mask were already reset by PopFront, so only the occupied ones need
    // work.
    for (; _occupied != 0; _occupied &= _occupied - 1) {
        Bucket& b = _buckets[static_cast<std::size_t>(std::countr_zero(_occupied))];
        b.head = 0;
        b.items.clear();
    }
    _counts.fill(0);
    _size = 0;
}

std::size_t OpenList::CountBelow(std::int32_t f) const {
    // The counts are kept twice over, so the slots from the front's on are
    // one contiguous run.
    const std::uint32_t* run = _counts.data() + Slot(_front);
    std::uint32_t less = 0;
    // From _front 120 (slot 56) to f 130 this reads counts 56 to 65, where 64 and 65 repeat slots
    // 0 and 1.
    for (std::int32_t k = 0, n = f - _front; k < n; ++k) less += run[k];
    return less;
}

void OpenList::Insert(float f, std::uint32_t item) {
    const auto key = static_cast<std::int32_t>(f);
    assert(static_cast<float>(key) == f);
    if (_size == 0 || key < _front) _front = key;
    assert(key - _front < kSpan);
    const std::size_t slot = Slot(key);
    const std::size_t less = CountBelow(key);
    Bucket& bucket = _buckets[slot];
    // The smaller entries sit in earlier buckets, so the list position less their number is the
    // place in this one, counted from head.
    const std::size_t at = InsertionPosition(less, _counts[slot], _size) - less;
    if (at == _counts[slot]) {
        bucket.items.push_back(item);
    } else {
        bucket.items.insert(bucket.items.begin() + static_cast<std::ptrdiff_t>(bucket.head + at), item);
    }
    ++_counts[slot];
    ++_counts[slot + kSpan];
    _occupied |= std::uint64_t{1} << slot;
    ++_size;
}

std::uint32_t OpenList::PopFront() {
    const std::size_t slot = Slot(_front);
    Bucket& first = _buckets[slot];
    const std::uint32_t item = first.items[first.head++];
    --_size;
    --_counts[slot + kSpan];
    if (--_counts[slot] == 0) {
        first.head = 0;
        first.items.clear();
        // From slot 62 with slot 3 next, the rotation by 63 brings bit 3 to bit 4, and _front goes
        // up by 5.
        _occupied &= ~(std::uint64_t{1} << slot);
        // The next f in use: the first occupied slot after this one.
        if (_occupied != 0) _front += 1 + std::countr_zero(std::rotr(_occupied, static_cast<int>(slot + 1)));
    }
    return item;
}

std::vector<std::uint32_t> OpenList::Items() const {
    std::vector<std::uint32_t> items;
    for (std::int32_t k = _front; items.size() < _size; ++k) {
        const Bucket& b = _buckets[Slot(k)];
        items.insert(items.end(), b.items.begin() + static_cast<std::ptrdiff_t>(b.head), b.items.end());
    }
    return items;
}

}  // namespace GameFramework::detail
