/*
 * Gives Lua scripts access to a received packet: its cmd, stamp, raw text, error state and parsed
 * body. BodyValue fetches the parsed JSON and has PushJson rebuild it recursively on the Lua
 * stack, then keeps the result as a reference and restores the stack. Nothing is cached here, so
 * each BodyValue call builds a new table for an object or array.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "net/Event.h"
#include "net/detail/Bindings.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaBind.h"

namespace GameFramework::Net {

namespace {

using citadel::lua::LuaRef;
using Common::Events::NetDataEvent;

// Deeper bodies are refused rather than walked: a body is outside input.
constexpr int kMaxDepth = 200;

// Pushes `value` as plain Lua values: objects and arrays as tables (arrays
// from index 1), null as nil.
void PushJson(lua_State* L, const nlohmann::json& value, int depth) {
    // The outermost value has depth 0, so 201 nested arrays still pass (the innermost is at depth
    // 200) and a 202nd throws.
    if (depth > kMaxDepth) throw citadel::ScriptError("body nests deeper than " + std::to_string(kMaxDepth));
    // One call holds at most a table and a key of its own; the nested value reserves its own slots
    // when it recurses.
    if (!lua_checkstack(L, 3)) throw citadel::ScriptError("body too deep for the Lua stack");
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            lua_pushboolean(L, value.get<bool>() ? 1 : 0);
            return;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            // Integers pass through a double too, so beyond 2^53 they may be rounded:
            // 9007199254740993 arrives as 9007199254740992.
            lua_pushnumber(L, value.get<double>());
            return;
        case nlohmann::json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case nlohmann::json::value_t::array: {
            lua_createtable(L, static_cast<int>(value.size()), 0);
            int index = 1;
            for (const auto& item : value) {
                PushJson(L, item, depth + 1);
                // The item is on top and the table just below it; the store pops the item. A null
                // item leaves a hole: [1,null,3] fills only indexes 1 and 3.
                lua_rawseti(L, -2, index++);
            }
            return;
        }
        case nlohmann::json::value_t::object:
            lua_createtable(L, 0, static_cast<int>(value.size()));
            for (const auto& [key, item] : value.items()) {
                lua_pushlstring(L, key.data(), key.size());
                PushJson(L, item, depth + 1);
                // Pops key and value. Storing nil creates no entry, so a member that is null looks
                // the same to a script as a missing one.
                lua_rawset(L, -3);
            }
            return;
        default:
            lua_pushnil(L);
            return;
    }
}

// The parsed body as a Lua value; nil when the bytes are not JSON.
LuaRef BodyValue(NetDataEvent& self, lua_State* L) {
    const nlohmann::json* body = self.body();
    if (!body) return {};
    const int top = lua_gettop(L);
    try {
        PushJson(L, *body, 0);
    } catch (...) {
        // A throw can leave half-built tables and keys from several levels on the stack; this
        // drops them all before the error travels on.
        lua_settop(L, top);
        throw;
    }
    // The reference must be taken before the stack is reset, while the value is still on top.
    LuaRef value = LuaRef::FromStack(L, -1);
    lua_settop(L, top);
    return value;
}

}  // namespace

void Bind_NetDataEvent(citadel::lua::LuaState& state) {
    using namespace citadel::lua;
    Namespace(state, "Common.Events")
        .Class<NetDataEvent, Common::Events::Event>("NetDataEvent")
        .Constructor<>()
        .Method("Init", &NetDataEvent::Init)
        .Property("cmd", &NetDataEvent::cmd)
        .Property("stamp", &NetDataEvent::stamp)
        .Field("body_str", &NetDataEvent::body_str)
        .Property("body", &BodyValue)
        .Property("isError", [](NetDataEvent& self) { return self.isError(); })
        .Property("errMsg", [](NetDataEvent& self) { return self.errMsg(); });
}

}  // namespace GameFramework::Net
