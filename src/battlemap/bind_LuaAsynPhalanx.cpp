/*
 * Exposes the phalanx class to Lua. Plain settings bind directly as fields, while members that
 * hold object handles go through small getters and setters, since scripts exchange GameObject
 * pointers.
 */
#include <vector>

#include "battlemap/LuaAsynPhalanx.h"
#include "battlemap/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace {

using citadel::engine::GameObject;
using citadel::engine::Handle;
using GameFramework::LuaAsynPhalanx;

// Gives one entry per handle in the same order, without filtering, so positions in the result
// match positions in `items`.
std::vector<GameObject*> Live(const std::vector<Handle<GameObject>>& items) {
    std::vector<GameObject*> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.Get());
    return out;
}

}  // namespace

// The C++ member is `template_` because `template` is a keyword; scripts use the plain name.
// `items` has a getter only, while `_items` can also be assigned.
void GameFramework::Bind_LuaAsynPhalanx(citadel::lua::LuaState& state) {
    citadel::lua::Namespace(state, "")
        .Class<LuaAsynPhalanx>("LuaAsynPhalanx")
        .Field("maxRows", &LuaAsynPhalanx::maxRows)
        .Field("maxColumns", &LuaAsynPhalanx::maxColumns)
        .Field("isRowFirst", &LuaAsynPhalanx::isRowFirst)
        .Property(
            "template", [](const LuaAsynPhalanx& self) { return self.template_.Get(); },
            [](LuaAsynPhalanx& self, GameObject* item) { self.template_ = item; })
        .Field("spacing", &LuaAsynPhalanx::spacing)
        .Field("firstCount", &LuaAsynPhalanx::firstCount)
        .Field("asynCount", &LuaAsynPhalanx::asynCount)
        .Field("asynTime", &LuaAsynPhalanx::asynTime)
        .Field("_curBuildingIndex", &LuaAsynPhalanx::_curBuildingIndex)
        .Property(
            "_items", [](const LuaAsynPhalanx& self) { return Live(self._items); },
            [](LuaAsynPhalanx& self, const std::vector<GameObject*>& items) {
                // Replaces the whole list, turning each pointer back into a handle.
                self._items.assign(items.begin(), items.end());
            })
        .Property("items", [](const LuaAsynPhalanx& self) { return Live(self.items()); });
}
