// Stack<T>: how one C++ type crosses to Lua and back.
//   Push(L, value)  pushes one Lua value;
//   Get(L, index)   reads the value at `index`, throwing ArgError (which the
//                   binder reports in Lua's wording) when it does not fit;
//   Is(L, index)    whether the value fits, used to choose among overloads.
//
//   bool                   boolean
//   integers, enums        number (float-to-int by the managed rule: NaN,
//                          infinities and out-of-range values give the
//                          smallest int32 / int64)
//   float, double          number
//   std::string, string_view, const char*   string (numbers are accepted)
//   std::vector<uint8_t>, std::vector<std::byte>   string (byte arrays)
//   std::vector<T>         array table (1-based)
//   std::map<std::string, T>, std::unordered_map<std::string, T>   table
//   std::map<std::int32_t, T>  table with number keys
//   std::optional<T>       nil or T
//   std::nullptr_t         nil
//   LuaRef                 any value
//   Callback<Args...>      function or nil (see LuaCallback.h)
//   T*, std::shared_ptr<T> a bound object with identity (nil for null)
//   T (a bound class)      a copy owned by Lua
// Specialise Stack for further types beside the type they convert.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/ScriptError.h"

namespace citadel::lua {

class LuaRef;

// A script passed a value of the wrong kind. `index` is the stack index.
class ArgError : public citadel::ScriptError {
public:
    ArgError(int index, std::string expected, std::string got);
    int index() const { return _index; }
    const std::string& expected() const { return _expected; }
    const std::string& got() const { return _got; }

private:
    int _index;
    std::string _expected;
    std::string _got;
};

// Throws ArgError for the value at `index`.
[[noreturn]] void ThrowArgError(lua_State* L, int index, const char* expected);

namespace detail {

// The binder's record of one bound class in one state.
struct ClassInfo {
    struct Base {
        ClassInfo* info;
        void* (*up)(void*);  // derived pointer to base pointer
    };
    std::size_t id = 0;
    std::string name;
    int metatable = LUA_NOREF;   // registry refs
    int classTable = LUA_NOREF;
    int getters = LUA_NOREF;
    int setters = LUA_NOREF;
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    bool hasProperties = false;
    int indexGetter = LUA_NOREF;  // obj[key] for keys naming no member (Indexer)
    int indexSetter = LUA_NOREF;
    std::vector<Base> bases;
};

// The userdata behind every bound object. Engine objects are owned by their
// scene, not by Lua: their box holds a handle, and once the object is
// destroyed the box reads as empty (ptr null) however long Lua keeps it.
constexpr std::uint32_t kBoxMagic = 0xB0C5C17Du;
struct Box {
    std::uint32_t magic = kBoxMagic;
    ClassInfo* cls = nullptr;
    void* ptr = nullptr;            // the object as `cls`'s type; null once gone
    std::shared_ptr<void> owner;    // empty when scripts do not own the object
    engine::Handle<engine::Object> handle;
    bool tracked = false;           // an engine object: `handle` decides liveness
};

// The box's object, or nullptr when it was destroyed (the box is emptied).
inline void* LivePtr(Box& box) {
    if (box.tracked && !box.handle) {
        box.ptr = nullptr;
        box.tracked = false;
    }
    return box.ptr;
}

// A process-wide small integer per C++ class, indexing per-state tables.
std::size_t NextClassId();
template <class T>
std::size_t ClassIdOf() {
    static const std::size_t id = NextClassId();
    return id;
}

// The box at `index`, or nullptr when the value is not a bound object.
// (A light userdata has length 0, and only userdata give a pointer, so two
// calls decide without converting the value.)
inline Box* ToBox(lua_State* L, int index) {
    auto* box = static_cast<Box*>(lua_touserdata(L, index));
    if (!box || lua_objlen(L, index) != sizeof(Box)) return nullptr;
    return box->magic == kBoxMagic ? box : nullptr;
}
// `box`'s object as class `targetId`, or nullptr when it is not one.
void* CastToBase(const ClassInfo& cls, void* p, std::size_t targetId);
inline void* CastBox(Box& box, std::size_t targetId) {
    void* p = LivePtr(box);
    if (!p || !box.cls) return nullptr;
    return box.cls->id == targetId ? p : CastToBase(*box.cls, p, targetId);
}
// The class registered for `id` / for the dynamic type `type`, or nullptr.
ClassInfo* FindClass(lua_State* L, std::size_t id);
ClassInfo* FindClassByType(lua_State* L, std::type_index type);
// Pushes the object `address` (as `cls`'s type; `identityKey` its most-derived
// address) reusing its existing Lua value when there is one.
void PushBox(lua_State* L, ClassInfo* cls, void* address, const void* identityKey,
             std::shared_ptr<void> owner, const engine::Object* engineObject);
[[noreturn]] void ThrowUnbound(const char* typeName);

[[noreturn]] void ThrowNotNumber(lua_State* L, int index);
[[noreturn]] void ThrowNotString(lua_State* L, int index);

// One API call on the common path (numbers and numeric strings, as Lua's own
// luaL_checknumber accepts them).
inline double CheckNumber(lua_State* L, int index) {
    const lua_Number n = lua_tonumber(L, index);
    if (n == 0 && !lua_isnumber(L, index)) ThrowNotNumber(L, index);
    return n;
}
inline std::string_view CheckString(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text) ThrowNotString(L, index);
    return {text, length};
}

template <class T>
ClassInfo* ClassFor(lua_State* L, T* object) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (ClassInfo* dynamic = FindClassByType(L, typeid(*object))) return dynamic;
    }
    ClassInfo* cls = FindClass(L, ClassIdOf<std::remove_cv_t<T>>());
    if (!cls) ThrowUnbound(typeid(T).name());
    return cls;
}

template <class T>
void* AddressAs(ClassInfo* cls, T* object, std::size_t staticId) {
    // A polymorphic object pushed through a base pointer is stored as its
    // most-derived class when that class is bound.
    if constexpr (std::is_polymorphic_v<T>) {
        if (cls->id != staticId) return dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(object));
    }
    (void)cls;
    (void)staticId;
    return const_cast<std::remove_cv_t<T>*>(object);
}

template <class T>
const void* IdentityKey(T* object) {
    if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void*>(object);
    else return object;
}

template <class T, class = void>
struct HasWeakFromThis : std::false_type {};
template <class T>
struct HasWeakFromThis<T, std::void_t<decltype(std::declval<T&>().weak_from_this())>> : std::true_type {};

template <class T>
constexpr bool kIsEngineObject = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;

template <class T>
void PushObject(lua_State* L, T* object, std::shared_ptr<void> owner) {
    using U = std::remove_cv_t<T>;
    const engine::Object* engineObject = nullptr;
    if constexpr (kIsEngineObject<U>) {
        // A destroyed engine object reads as nil; a live one is referred to
        // by handle, never kept alive by Lua.
        if (!engine::Object::IsAlive(object)) object = nullptr;
        engineObject = object;
        owner.reset();
    } else if constexpr (HasWeakFromThis<U>::value) {
        // Objects that are shared-owned elsewhere are held while Lua holds them.
        if (object && !owner) {
            std::shared_ptr<const void> shared = object->weak_from_this().lock();
            owner = std::const_pointer_cast<void>(shared);
        }
    }
    if (!object) {
        lua_pushnil(L);
        return;
    }
    ClassInfo* cls = ClassFor(L, object);
    PushBox(L, cls, AddressAs(cls, object, ClassIdOf<U>()), IdentityKey(object), std::move(owner), engineObject);
}

// Keeps `self` alive for the length of a call that may destroy it.
template <class T>
std::shared_ptr<const void> KeepAlive(T* self) {
    if constexpr (kIsEngineObject<T>) {
        return self->weak_from_this().lock();
    } else {
        (void)self;
        return nullptr;
    }
}

template <class T>
T* GetObject(lua_State* L, int index, bool allowNil) {
    using U = std::remove_cv_t<T>;
    if (allowNil && lua_isnoneornil(L, index)) return nullptr;
    Box* box = ToBox(L, index);
    if (box) {
        if (void* p = CastBox(*box, ClassIdOf<U>())) return static_cast<T*>(p);
        // A handle to a destroyed object reads as missing.
        if (!box->ptr && allowNil) return nullptr;
    }
    ClassInfo* cls = FindClass(L, ClassIdOf<U>());
    const char* expected = cls ? cls->name.c_str() : typeid(T).name();
    if (box && !box->ptr) throw ArgError(index, expected, "destroyed object");
    ThrowArgError(L, index, expected);
}

template <class T>
bool IsObject(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    Box* box = ToBox(L, index);
    return box && (CastBox(*box, ClassIdOf<std::remove_cv_t<T>>()) || !box->ptr);
}

}  // namespace detail

// Bound classes by value: a copy owned by Lua.
template <class T, class Enable>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    using BoundObject = void;  // marks the bound-class conversion (objects by identity)
    static void Push(lua_State* L, T value) {
        auto copy = std::make_shared<T>(std::move(value));
        T* address = copy.get();
        detail::ClassInfo* cls = detail::ClassFor(L, address);
        detail::PushBox(L, cls, detail::AddressAs(cls, address, detail::ClassIdOf<T>()), address, std::move(copy),
                        nullptr);
    }
    static T Get(lua_State* L, int index) { return *detail::GetObject<T>(L, index, false); }
    static bool Is(lua_State* L, int index) { return !lua_isnoneornil(L, index) && detail::IsObject<T>(L, index); }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void Push(lua_State* L, T* object) { detail::PushObject(L, object, nullptr); }
    static T* Get(lua_State* L, int index) { return detail::GetObject<T>(L, index, true); }
    static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& object) {
        detail::PushObject(L, object.get(), std::const_pointer_cast<std::remove_cv_t<T>>(object));
    }
    static std::shared_ptr<T> Get(lua_State* L, int index) {
        T* p = detail::GetObject<T>(L, index, true);
        if (!p) return nullptr;
        detail::Box* box = detail::ToBox(L, index);
        if (!box) return nullptr;
        // Aliasing: shares the box's ownership (none for objects scripts do not own).
        return std::shared_ptr<T>(box->owner, p);
    }
    static bool Is(lua_State* L, int index) { return detail::IsObject<T>(L, index); }
};

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
    static bool Get(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TBOOLEAN) ThrowArgError(L, index, "boolean");
        return lua_toboolean(L, index) != 0;
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }
};

namespace detail {
std::int32_t NumberToInt32(double value);
std::int64_t NumberToInt64(double value);
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Get(lua_State* L, int index) {
        const double n = detail::CheckNumber(L, index);
        if constexpr (sizeof(T) < sizeof(std::int64_t) && std::is_signed_v<T>) {
            return static_cast<T>(detail::NumberToInt32(n));
        } else if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(detail::NumberToInt64(n));
        } else {
            // Unsigned values wrap, as the managed runtime's unchecked casts do.
            return static_cast<T>(static_cast<std::uint64_t>(detail::NumberToInt64(n)));
        }
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(detail::CheckNumber(L, index)); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T value) { Stack<U>::Push(L, static_cast<U>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(Stack<U>::Get(L, index)); }
    static bool Is(lua_State* L, int index) { return Stack<U>::Is(L, index); }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
    static std::string Get(lua_State* L, int index) { return std::string(detail::CheckString(L, index)); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// Valid while the value stays on the stack (for the length of a call).
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
    static std::string_view Get(lua_State* L, int index) { return detail::CheckString(L, index); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* value) {
        if (value) lua_pushstring(L, value);
        else lua_pushnil(L);
    }
    static const char* Get(lua_State* L, int index) { return detail::CheckString(L, index).data(); }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};
template <>
struct Stack<char*> : Stack<const char*> {};
template <std::size_t N>
struct Stack<char[N]> {
    static void Push(lua_State* L, const char (&value)[N]) { lua_pushstring(L, value); }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index); }
};

// Byte arrays cross as Lua strings.
template <class Byte>
struct ByteStack {
    static void Push(lua_State* L, const std::vector<Byte>& bytes) {
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<Byte> Get(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TSTRING) ThrowArgError(L, index, "string");
        std::size_t length = 0;
        const char* data = lua_tolstring(L, index, &length);
        const auto* begin = reinterpret_cast<const Byte*>(data);
        return std::vector<Byte>(begin, begin + length);
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};
template <>
struct Stack<std::vector<std::uint8_t>> : ByteStack<std::uint8_t> {};
template <>
struct Stack<std::vector<std::byte>> : ByteStack<std::byte> {};

template <class T>
struct Stack<std::vector<T>,
             std::enable_if_t<!std::is_same_v<T, std::uint8_t> && !std::is_same_v<T, std::byte>>> {
    static void Push(lua_State* L, const std::vector<T>& values) {
        luaL_checkstack(L, 3, "array");
        lua_createtable(L, static_cast<int>(values.size()), 0);
        int i = 1;
        for (const T& value : values) {
            Stack<T>::Push(L, value);
            lua_rawseti(L, -2, i++);
        }
    }
    static std::vector<T> Get(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TTABLE) ThrowArgError(L, index, "table");
        const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
        const auto count = lua_objlen(L, table);
        std::vector<T> values;
        values.reserve(count);
        luaL_checkstack(L, 2, "array");
        for (std::size_t i = 1; i <= count; ++i) {
            lua_rawgeti(L, table, static_cast<int>(i));
            try {
                values.push_back(Stack<T>::Get(L, -1));
            } catch (const ArgError& e) {
                lua_pop(L, 1);
                throw ArgError(table, "array of " + e.expected(), "an item of type " + e.got());
            }
            lua_pop(L, 1);
        }
        return values;
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
};

// Maps with string or int32 keys; keys of another Lua type are skipped when
// a table is read in.
template <class Map>
struct MapStack {
    using K = typename Map::key_type;
    using T = typename Map::mapped_type;
    static constexpr int kKeyType = std::is_same_v<K, std::string> ? LUA_TSTRING : LUA_TNUMBER;

    static void Push(lua_State* L, const Map& values) {
        luaL_checkstack(L, 3, "map");
        lua_createtable(L, 0, static_cast<int>(values.size()));
        for (const auto& [key, value] : values) {
            Stack<K>::Push(L, key);
            Stack<T>::Push(L, value);
            lua_rawset(L, -3);
        }
    }
    static Map Get(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TTABLE) ThrowArgError(L, index, "table");
        const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
        Map values;
        luaL_checkstack(L, 3, "map");
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (lua_type(L, -2) == kKeyType) {
                try {
                    values.emplace(Stack<K>::Get(L, -2), Stack<T>::Get(L, -1));
                } catch (const ArgError& e) {
                    lua_pop(L, 2);
                    throw ArgError(table, "table of " + e.expected(), "a value of type " + e.got());
                }
            }
            lua_pop(L, 1);
        }
        return values;
    }
    static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TTABLE; }
};
template <class T>
struct Stack<std::map<std::string, T>> : MapStack<std::map<std::string, T>> {};
template <class T>
struct Stack<std::unordered_map<std::string, T>> : MapStack<std::unordered_map<std::string, T>> {};
template <class T>
struct Stack<std::map<std::int32_t, T>> : MapStack<std::map<std::int32_t, T>> {};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& value) {
        if (value) Stack<T>::Push(L, *value);
        else lua_pushnil(L);
    }
    static std::optional<T> Get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return std::nullopt;
        return Stack<T>::Get(L, index);
    }
    static bool Is(lua_State* L, int index) { return lua_isnoneornil(L, index) || Stack<T>::Is(L, index); }
};

}  // namespace citadel::lua
