// The delegate types of the list components: a script function wrapped in
// a typed callback. Each list class has its own types of the same form
// (Owner tells them apart), so that scripts build them under the class's
// name: UIScrollGrid.ScrollViewDataChangeUpdate(fn). An empty delegate
// calls nothing.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/Callback.h"

namespace citadel::engine {
class GameObject;
class Transform;
}  // namespace citadel::engine

template <class Owner, class... Args>
struct ListDelegate {
    citadel::Callback<Args...> call;

    ListDelegate() = default;
    explicit ListDelegate(citadel::Callback<Args...> fn) : call(std::move(fn)) {}
    explicit operator bool() const { return static_cast<bool>(call); }
    void operator()(Args... args) const {
        if (call) call(std::move(args)...);
    }
};

using ViewList = std::vector<citadel::engine::Transform*>;

// (view object, 0-based data index, view number)
template <class Owner>
using DataChangeDelegate = ListDelegate<Owner, citadel::engine::GameObject*, int, int>;
// (every view, by number)
template <class Owner>
using ItemCreateDelegate = ListDelegate<Owner, ViewList>;
// (refreshed views, their 1-based data indices)
template <class Owner>
using DataChangeBatchDelegate = ListDelegate<Owner, ViewList, std::vector<int>>;
