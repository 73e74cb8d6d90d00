// The component types the UI utilities know by a short name (their class
// name): thirty built in, in a fixed order, and those scripts add by full
// name. A built-in entry whose type another part of the client provides is
// a late slot: it is listed from the start and filled when that part joins
// (Fill); until then a lookup of its name is a logged miss that matches
// nothing. Main thread only; process-wide, no locking.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/GameObject.h"

namespace Core::Utilities {

// One component type: its full name, how to tell its components, and how to
// add one (empty when it cannot be added, as the transform).
struct CrossType {
    std::string fullName;
    std::function<bool(const citadel::engine::Component&)> matches;
    std::function<citadel::engine::Component*(citadel::engine::GameObject&)> add;

    bool IsSet() const { return static_cast<bool>(matches); }

    template <class T>
    static CrossType Of(std::string fullName, bool addable = true) {
        CrossType type;
        type.fullName = std::move(fullName);
        type.matches = [](const citadel::engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        if (addable)
            type.add = [](citadel::engine::GameObject& go) -> citadel::engine::Component* {
                if constexpr (std::is_same_v<T, citadel::engine::Transform>) return go.transform();
                else return go.AddComponent<T>();
            };
        return type;
    }
};

class CrossTypes {
public:
    // The short names, built-in ones first in their order.
    static std::vector<std::string> Keys();
    // Whether `shortName` is listed (filled or a late slot).
    static bool Contains(std::string_view shortName);
    // The type listed under `shortName`; nullptr when it is not listed, or
    // (logged) when it is a late slot not filled yet.
    static const CrossType* Find(std::string_view shortName);
    // Fills the late slot `shortName`; false (nothing changed) when the name
    // is not a slot or is filled already.
    static bool Fill(std::string_view shortName, CrossType type);
    // Lists a new short name; false when it is listed already.
    static bool Add(std::string shortName, CrossType type);
    // The type known by `fullName` (every filled entry, and the types the
    // client declares with Declare); nullptr when none.
    static const CrossType* ByFullName(std::string_view fullName);
    static void Declare(CrossType type);

    // Back to the thirty built-in entries (tests).
    static void Reset();
};

}  // namespace Core::Utilities
