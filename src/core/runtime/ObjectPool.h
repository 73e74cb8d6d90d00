// Process-wide free lists of small records, one per record class, handed out
// last-in first-out and wiped through IClear::Clear when they come back.
// Records travel as unique_ptr: whoever holds one owns it, and giving it back
// hands it to the pool.
//
// One mutex guards the map and every list in it, so a worker thread may take
// records while the main thread returns them. A record's Clear, its
// construction and its destruction run outside the lock.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "core/runtime/IClear.h"

namespace Core {

class ObjectPool {
public:
    // A free list holding more than this keeps no further records (it grows
    // to at most maxNum + 1).
    static std::atomic<int> maxNum;

    // The most recently returned record of class T, or a new one.
    template <class T>
    static std::unique_ptr<T> GetInstance() {
        static_assert(std::is_base_of_v<IClear, T>, "pooled records implement IClear");
        static_assert(std::is_default_constructible_v<T>, "pooled records need a parameterless constructor");
        if (std::unique_ptr<IClear> record = Take(typeid(T))) {
            // Only ReturnInstance<T> fills the list of T, so the record is a T.
            return std::unique_ptr<T>(static_cast<T*>(record.release()));
        }
        return std::make_unique<T>();
    }

    // Clears `o` and keeps it for the next GetInstance<T>. Null is ignored; a
    // full list drops it; a record already in the list is reported
    // ("ReturnInstance Exists:type=...") and kept once.
    template <class T>
    static void ReturnInstance(std::unique_ptr<T> o) {
        static_assert(std::is_base_of_v<IClear, T>, "pooled records implement IClear");
        if (!o) return;
        o->Clear();
        Put(typeid(T), std::unique_ptr<IClear>(o.release()));
    }

    // Registers an empty list for T. False (error logged) when T has one.
    template <class T>
    static bool AddType() { return AddType(typeid(T)); }

    // Empties and forgets the list of T, when there is one.
    template <class T>
    static void Clear() { Clear(std::type_index(typeid(T))); }

    // Empties and forgets every list.
    static void Clear();

    // Records kept for T (0 when T has no list).
    template <class T>
    static std::size_t Count() { return Count(typeid(T)); }

private:
    static std::unique_ptr<IClear> Take(std::type_index type);
    static void Put(std::type_index type, std::unique_ptr<IClear> record);
    static bool AddType(std::type_index type);
    static void Clear(std::type_index type);
    static std::size_t Count(std::type_index type);
};

}  // namespace Core
