// An ordered list of callbacks taking one value. A pass works on a snapshot
// of the list taken when it starts, so a callback may add, remove (itself
// included) or clear freely: additions run from the next pass, and an entry
// removed during a pass still runs in it when it comes later in the
// snapshot. A throwing callback is reported through Logger::LogError and the
// pass goes on with the next entry. Main thread only; no locks.
//
// The snapshot is shared, not copied: a pass holds the list it started with,
// and a change made while a pass holds it copies the list first (copy on
// write), so a pass over an unchanged list allocates nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "diagnostics/Logger.h"
#include "platform/engine/Callback.h"

namespace GameFramework {

template <class T>
class FunctionList {
public:
    using Func = citadel::Callback<T>;
    using List = std::vector<Func>;

    // The list itself, created on first read.
    List& functions() {
        if (!_funcs) _funcs = std::make_shared<List>();
        else if (_funcs.use_count() > 1) _funcs = std::make_shared<List>(*_funcs);  // a pass holds it
        return *_funcs;
    }

    void Add(Func func) { functions().push_back(std::move(func)); }

    // Removes the first entry equal to `func`. False when none was found
    // (always false on a list that was never used).
    bool Remove(const Func& func) {
        if (!_funcs) return false;
        const auto found = std::find(_funcs->begin(), _funcs->end(), func);
        if (found == _funcs->end()) return false;
        const auto index = found - _funcs->begin();
        List& list = functions();
        list.erase(list.begin() + index);
        return true;
    }

    void Call(T param) {
        if (IsEmpty()) return;
        const std::shared_ptr<const List> snapshot = _funcs;
        CallEach(*snapshot, param);
    }

    // Calls every entry once and empties the list; entries added during the
    // pass land in a fresh list and wait for a later pass.
    void CallAndClear(T param) {
        if (IsEmpty()) return;
        const std::shared_ptr<const List> taken = std::move(_funcs);
        CallEach(*taken, param);
    }

    void Clear() { _funcs.reset(); }
    bool IsEmpty() const { return GetCount() == 0; }
    std::size_t GetCount() const { return _funcs ? _funcs->size() : 0; }

private:
    static void CallEach(const List& entries, const T& param) {
        for (const Func& f : entries) {
            try {
                f(param);
            } catch (const std::exception& e) {
                Logger::LogError(e.what());
            } catch (...) {
                Logger::LogError("unknown exception in a per-frame function");
            }
        }
    }

    std::shared_ptr<List> _funcs;
};

}  // namespace GameFramework
