// The one way work crosses threads: a worker pushes, the main thread drains
// once a frame. Draining swaps the whole queue out under the lock so the
// handlers run without it.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace citadel::engine {

template <class T>
class LockedQueue {
public:
    void Push(T item) {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
    }

    // Takes everything queued so far, oldest first.
    std::deque<T> TakeAll() {
        std::deque<T> taken;
        std::lock_guard lock(_mutex);
        taken.swap(_items);
        return taken;
    }

    // Takes at most `limit` items, oldest first; the rest stay queued.
    std::deque<T> Take(std::size_t limit) {
        std::deque<T> taken;
        std::lock_guard lock(_mutex);
        while (!_items.empty() && taken.size() < limit) {
            taken.push_back(std::move(_items.front()));
            _items.pop_front();
        }
        return taken;
    }

    std::size_t Size() const {
        std::lock_guard lock(_mutex);
        return _items.size();
    }

    void Clear() {
        std::lock_guard lock(_mutex);
        _items.clear();
    }

private:
    mutable std::mutex _mutex;
    std::deque<T> _items;
};

}  // namespace citadel::engine
