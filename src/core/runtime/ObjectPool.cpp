/*
 * Stores returned records in one free list per type, behind a single mutex. The templates in the
 * header clear and cast records, while the functions here move ownership in and out of the lists
 * by type index. Records to be destroyed are first moved into locals that outlive the lock, so a
 * destructor may itself use the pool without deadlocking.
 */
#include "core/runtime/ObjectPool.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics/Logger.h"
#include "platform/engine/EngineLog.h"

namespace Core {

std::atomic<int> ObjectPool::maxNum{8196};

namespace {

using FreeList = std::vector<std::unique_ptr<IClear>>;
using PoolMap = std::unordered_map<std::type_index, FreeList>;

// The pool outlives every static that might still return records while the
// process exits, so it is never destroyed.
struct PoolState {
    std::mutex mutex;
    PoolMap lists;
};

PoolState& State() {
    static PoolState* state = new PoolState;
    return *state;
}

bool Contains(const FreeList& list, const IClear* record) {
    return std::any_of(list.begin(), list.end(),
                       [record](const std::unique_ptr<IClear>& p) { return p.get() == record; });
}

// The test is strictly greater, so with maxNum at 8196 a list of 8196 still accepts one more
// record. The signed cast keeps a negative maxNum meaningful: even an empty list then counts as
// full.
bool IsFull(const FreeList& list) {
    return static_cast<long long>(list.size()) > ObjectPool::maxNum.load();
}

std::string ClassName(std::type_index type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here; freeing null after a
    // failure is harmless.
    std::free(readable);
    return name;
}

}  // namespace

std::unique_ptr<IClear> ObjectPool::Take(std::type_index type) {
    PoolState& s = State();
    std::lock_guard lock(s.mutex);
    // Asking for an unknown type creates its empty list, after which AddType for that type returns
    // false.
    FreeList& list = s.lists[type];
    if (list.empty()) return nullptr;
    std::unique_ptr<IClear> record = std::move(list.back());
    list.pop_back();
    return record;
}

void ObjectPool::Put(std::type_index type, std::unique_ptr<IClear> record) {
    // Declared outside the locked block so that a refused record is destroyed after the mutex is
    // released; the duplicate report waits for the same reason.
    std::unique_ptr<IClear> dropped;
    bool reportDuplicate = false;
    {
        PoolState& s = State();
        std::lock_guard lock(s.mutex);
        FreeList& list = s.lists[type];
        if (Contains(list, record.get())) {
            // The list already owns this record: give up the second owner
            // instead of destroying what the list still holds.
            reportDuplicate = !IsFull(list);
            (void)record.release();
        } else if (IsFull(list)) {
            dropped = std::move(record);
        } else {
            list.push_back(std::move(record));
        }
    }
    if (reportDuplicate) {
        citadel::engine::EngineLog::LogError("ReturnInstance Exists:type=" + ClassName(type));
    }
}

bool ObjectPool::AddType(std::type_index type) {
    {
        PoolState& s = State();
        std::lock_guard lock(s.mutex);
        // try_emplace leaves an existing list and its records untouched.
        if (s.lists.try_emplace(type).second) return true;
    }
    Logger::LogError("ObjectPool.AddType: " + ClassName(type) + " is registered already");
    return false;
}

void ObjectPool::Clear(std::type_index type) {
    // Declared before the lock, so it is destroyed after the unlock, and the records with it.
    FreeList records;
    PoolState& s = State();
    std::lock_guard lock(s.mutex);
    const auto it = s.lists.find(type);
    if (it == s.lists.end()) return;
    records = std::move(it->second);
    s.lists.erase(it);
}

void ObjectPool::Clear() {
    PoolMap all;
    PoolState& s = State();
    std::lock_guard lock(s.mutex);
    all.swap(s.lists);
}

std::size_t ObjectPool::Count(std::type_index type) {
    PoolState& s = State();
    std::lock_guard lock(s.mutex);
    const auto it = s.lists.find(type);
    return it == s.lists.end() ? 0 : it->second.size();
}

}  // namespace Core
