// The callbacks an input control calls when it changes (a button's clicks,
// a toggle's or slider's new value). Call runs over a snapshot, so a
// callback may add or remove callbacks (effective from the next call) or
// destroy the control; an exception from one is logged and the others still
// run. Equal callbacks (Callback.h) are one: adding one twice keeps one.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/engine/Callback.h"
#include "platform/engine/EngineLog.h"

namespace citadel::uikit {

template <class... Args>
class UICallbackList {
public:
    using Entry = Callback<Args...>;

    void Add(Entry callback) {
        if (callback && std::find(_list.begin(), _list.end(), callback) == _list.end())
            _list.push_back(std::move(callback));
    }
    void Remove(const Entry& callback) { std::erase(_list, callback); }
    void Clear() { _list.clear(); }
    int count() const { return static_cast<int>(_list.size()); }

    void Call(std::string_view where, Args... args) const {
        const std::vector<Entry> snapshot = _list;
        for (const Entry& callback : snapshot) {
            try {
                callback(args...);
            } catch (...) {
                engine::EngineLog::LogException(std::current_exception(), where);
            }
        }
    }

private:
    std::vector<Entry> _list;
};

}  // namespace citadel::uikit
