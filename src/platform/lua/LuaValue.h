// LuaValue: one value of any kind handed from C++ to a script function whose
// parameters are not typed on the C++ side (a call by name with up to nine
// loose values). Empty (the default, or nullptr) arrives as nil.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/lua/LuaStack.h"

namespace citadel::lua {

class LuaValue {
public:
    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool value) : _push([value](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); }) {}
    LuaValue(const char* text) : LuaValue(text ? LuaValue(std::string(text)) : LuaValue()) {}
    LuaValue(std::string_view text) : LuaValue(std::string(text)) {}
    LuaValue(std::string text)
        : _push([text = std::move(text)](lua_State* L) { lua_pushlstring(L, text.data(), text.size()); }) {}
    template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    LuaValue(T number) : _push([number](lua_State* L) { lua_pushnumber(L, static_cast<lua_Number>(number)); }) {}
    // Any value Stack<T> can push: bound objects (by pointer or shared_ptr),
    // LuaRef, containers.
    template <class T, std::enable_if_t<!std::is_arithmetic_v<std::decay_t<T>> &&
                                            !std::is_convertible_v<T, std::string_view> &&
                                            !std::is_same_v<std::decay_t<T>, LuaValue> &&
                                            !std::is_null_pointer_v<std::decay_t<T>>,
                                        int> = 0>
    LuaValue(T&& value)
        : _push([value = std::decay_t<T>(std::forward<T>(value))](lua_State* L) {
              Stack<std::decay_t<T>>::Push(L, value);
          }) {}

    bool IsNil() const { return !_push; }
    void Push(lua_State* L) const {
        if (_push) _push(L);
        else lua_pushnil(L);
    }

private:
    std::function<void(lua_State*)> _push;
};

template <>
struct Stack<LuaValue> {
    static void Push(lua_State* L, const LuaValue& value) { value.Push(L); }
};

}  // namespace citadel::lua
