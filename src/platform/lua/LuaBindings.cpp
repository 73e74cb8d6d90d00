/*
 * Keeps one process-wide list of named binding functions, in the order they were added, and
 * replays it on a script state.
 */
#include "platform/lua/LuaBindings.h"

#include <algorithm>
#include <utility>

namespace citadel::lua {
namespace {
std::vector<std::pair<std::string, LuaBindings::BindFunction>>& List() {
    static std::vector<std::pair<std::string, LuaBindings::BindFunction>> list;
    return list;
}
}  // namespace

void LuaBindings::Add(std::string_view name, BindFunction bind) {
    auto& list = List();
    const bool known = std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
    if (!known && bind) list.emplace_back(std::string(name), bind);
}

void LuaBindings::BindAll(LuaState& state) {
    // Iterates over a copy, so a binding that itself calls Add() or Clear() cannot invalidate the
    // loop; one added meanwhile first runs in the next BindAll().
    const auto snapshot = List();
    for (const auto& [name, bind] : snapshot) bind(state);
}

std::vector<std::string> LuaBindings::Names() {
    std::vector<std::string> names;
    for (const auto& entry : List()) names.push_back(entry.first);
    return names;
}

void LuaBindings::Clear() { List().clear(); }

}  // namespace citadel::lua
