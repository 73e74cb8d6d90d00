/*
 * Lets Lua decode a prefab from JSON text and then make instances of it, with or without a parent
 * transform. Instantiate takes the prefab as const, so one decoded prefab can serve many calls.
 */
#include "platform/engine/KeptObjects.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {

void Bind_Prefab(lua::LuaState& state) {
    using namespace citadel::lua;
    // Prefabs decoded here are held by the engine until destroyed.
    Namespace(state, "")
        .Class<Prefab, Object>("Prefab")
        .Function("Decode", [](std::string_view json) {
            std::string error;
            auto prefab = Prefab::Decode(json, &error);
            // The prefix tells the script author which call failed; nothing is kept in that case.
            if (!prefab) throw ScriptError("Prefab.Decode: " + error);
            return KeptObjects::Keep(std::move(prefab));
        })
        .Method("Instantiate", [](const Prefab& self, Transform* parent) { return self.Instantiate(parent); })
        .Method("Instantiate", [](const Prefab& self) { return self.Instantiate(); })
        .Property("objectCount", &Prefab::objectCount);
}

}  // namespace citadel::engine
