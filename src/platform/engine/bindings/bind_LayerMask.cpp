/*
 * Exposes layer lookups and a mask value to Lua; GetMask is a raw Lua function because its
 * argument count varies.
 */
#include "platform/engine/LayerMask.h"
#include "platform/engine/bindings/detail/Bindings.h"
#include "platform/lua/LuaBind.h"

namespace citadel::engine {
namespace {

// LayerMask.GetMask(name, ...): any number of layer names.
int GetMask(lua_State* L) {
    // With no arguments the loop is skipped and the result is 0.
    std::uint32_t mask = 0;
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
        const int layer = LayerMask::LayerIndex(lua::detail::CheckString(L, i));
        // A negative index marks an unknown name, which adds nothing to the mask.
        if (layer >= 0) mask |= static_cast<std::uint32_t>(LayerMask::Bit(layer));
    }
    // Read as signed, so a mask of 0x80000000 reaches Lua as -2147483648.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(mask)));
    return 1;
}

}  // namespace

void Bind_LayerMask(lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "")
        .Class<LayerMask>("LayerMask")
        .Field("value", &LayerMask::value)
        .Function("LayerIndex", &LayerMask::LayerIndex)
        .Function("LayerName", &LayerMask::LayerName)
        .Raw("GetMask", &GetMask);
}

}  // namespace citadel::engine
