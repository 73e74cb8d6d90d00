// Decoding runs nlohmann-json's SAX parser and builds Lua values straight on
// the stack (no document tree, and the nesting limit is ours, checked before
// each container is opened). Encoding walks the Lua value and writes text.
#include "platform/lua/LuaJson.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/lua/LuaState.h"

namespace citadel::lua {
namespace {

// Deepest nesting for both directions: the thousandth nested table or container still passes and
// the next one fails.
constexpr int kMaxDepth = 1000;
constexpr double kSparseRatio = 2;
constexpr double kSparseSafe = 10;

// cjson.null: a light userdata of address 0.
void PushNull(lua_State* L) { lua_pushlightuserdata(L, nullptr); }

bool IsNull(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == nullptr;
}

// ---- encode ----

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    // Fourteen significant digits in the manner of printf's %g, whatever the locale: 0.1 gives 0.1
    // and 1e15 gives 1e+15. The longest result stays well under 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
    out.append(buffer, result.ptr);
}

void AppendString(std::string& out, std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xf]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Turns one Lua value into JSON text by recursion: Value() hands tables to Table(), which calls
// Value() for the elements. A false result is passed up through every level, each popping what it
// pushed, so the stack height is restored.
class Encoder {
public:
    explicit Encoder(lua_State* L) : _L(L) {}

    // Appends the value at `index`; false with `error` set when it cannot.
    bool Value(int index, int depth) {
        switch (lua_type(_L, index)) {
            case LUA_TNIL: _out += "null"; return true;
            case LUA_TBOOLEAN: _out += lua_toboolean(_L, index) ? "true" : "false"; return true;
            case LUA_TNUMBER: return Number(lua_tonumber(_L, index));
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(_L, index, &length);
                AppendString(_out, {text, length});
                return true;
            }
            case LUA_TTABLE: return Table(index, depth + 1);
            case LUA_TLIGHTUSERDATA:
                if (IsNull(_L, index)) {
                    _out += "null";
                    return true;
                }
                [[fallthrough]];
            default:
                return Fail(std::string("Cannot serialise ") + luaL_typename(_L, index) + ": type not supported");
        }
    }

    std::string& out() { return _out; }
    const std::string& error() const { return _error; }

private:
    bool Fail(std::string message) {
        _error = std::move(message);
        return false;
    }

    bool Number(double value) {
        if (std::isnan(value) || std::isinf(value)) return Fail("Cannot serialise number: must not be NaN or Inf");
        AppendNumber(_out, value);
        return true;
    }

    // The array length when the table is an array, 0 for an empty table, -1
    // for an object, -2 for an excessively sparse array.
    int ArrayLength(int index) {
        // Looks at the keys before anything is written, because a single key that is not a
        // positive whole number turns the table into an object. The upper bound keeps the highest
        // key within int for the return.
        double max = 0;
        int items = 0;
        lua_pushnil(_L);
        while (lua_next(_L, index) != 0) {
            lua_pop(_L, 1);
            if (lua_type(_L, -1) == LUA_TNUMBER) {
                const double k = lua_tonumber(_L, -1);
                if (k >= 1 && std::floor(k) == k && k <= 2147483647.0) {
                    if (k > max) max = k;
                    ++items;
                    continue;
                }
            }
            // On this early exit the key is still on the stack; at the normal end lua_next has
            // removed it itself.
            lua_pop(_L, 1);
            return -1;
        }
        // Keys 1, 2 and 20 give items 3 and max 20, which is above both 3 * 2 and 10, so the table
        // is refused. Keys 1 and 9 pass, since 9 is not above 10, and give nine elements with null
        // in the gaps.
        if (max > items * kSparseRatio && max > kSparseSafe) return -2;
        return static_cast<int>(max);
    }

    bool Table(int index, int depth) {
        if (depth > kMaxDepth)
            return Fail("Cannot serialise, excessive nesting (" + std::to_string(depth) + ")");
        // A relative index would shift with each push below: with five values on the stack, -1
        // becomes 5.
        if (index < 0) index = lua_gettop(_L) + index + 1;
        luaL_checkstack(_L, 3, "json");
        const int length = ArrayLength(index);
        if (length == -2) return Fail("Cannot serialise table: excessively sparse array");
        // An empty table has length 0 and so comes out as {}, not [].
        if (length > 0) {
            _out.push_back('[');
            for (int i = 1; i <= length; ++i) {
                if (i > 1) _out.push_back(',');
                lua_rawgeti(_L, index, i);
                const bool ok = Value(-1, depth);
                lua_pop(_L, 1);
                if (!ok) return false;
            }
            _out.push_back(']');
            return true;
        }
        _out.push_back('{');
        bool first = true;
        lua_pushnil(_L);
        while (lua_next(_L, index) != 0) {
            if (!first) _out.push_back(',');
            first = false;
            if (!Key(-2)) {
                lua_pop(_L, 2);
                return false;
            }
            _out.push_back(':');
            if (!Value(-1, depth)) {
                lua_pop(_L, 2);
                return false;
            }
            lua_pop(_L, 1);
        }
        _out.push_back('}');
        return true;
    }

    bool Key(int index) {
        if (lua_type(_L, index) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* text = lua_tolstring(_L, index, &length);
            AppendString(_out, {text, length});
            return true;
        }
        if (lua_type(_L, index) == LUA_TNUMBER) {
            // Not lua_tostring: that would change the key under lua_next.
            std::string number;
            AppendNumber(number, lua_tonumber(_L, index));
            AppendString(_out, number);
            return true;
        }
        return Fail("Cannot serialise table: table key must be a number or string");
    }

    lua_State* _L;
    std::string _out;
    std::string _error;
};

int Encode(lua_State* L) {
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    std::string error;
    {
        Encoder encoder(L);
        if (encoder.Value(1, 0)) {
            lua_pushlstring(L, encoder.out().data(), encoder.out().size());
            return 1;
        }
        // Copied out so that the encoder and its buffers are destroyed at the end of this block,
        // before lua_error leaves the function.
        error = encoder.error();
    }
    lua_pushlstring(L, error.data(), error.size());
    // lua_error does not return and may jump past destructors, so the string gives up its memory
    // first; Lua holds its own copy of the message.
    error = std::string();
    return lua_error(L);
}

// ---- decode ----

class Builder {
public:
    using json = nlohmann::json;

    // Receives the parser's events in document order and builds the values on the stack of `L`. A
    // handler that returns false stops the parse, with the reason kept in _error.
    explicit Builder(lua_State* L) : _L(L) {}

    // Null becomes the cjson.null value and not nil, because storing nil would lose the object key
    // or leave a gap in the array.
    bool null() { return Leaf([this] { PushNull(_L); }); }
    bool boolean(bool value) { return Leaf([&] { lua_pushboolean(_L, value ? 1 : 0); }); }
    // Lua numbers are doubles by default, so whole numbers beyond 2^53 may be rounded:
    // 9007199254740993 arrives as 9007199254740992.
    bool number_integer(json::number_integer_t value) {
        return Leaf([&] { lua_pushnumber(_L, static_cast<lua_Number>(value)); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return Leaf([&] { lua_pushnumber(_L, static_cast<lua_Number>(value)); });
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return Leaf([&] { lua_pushnumber(_L, value); });
    }
    bool string(json::string_t& value) { return Leaf([&] { lua_pushlstring(_L, value.data(), value.size()); }); }
    bool binary(json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(true); }
    bool end_array() { return Close(); }
    bool key(json::string_t& name) {
        if (!lua_checkstack(_L, 2)) return Fail("JSON too large for the Lua stack");
        lua_pushlstring(_L, name.data(), name.size());
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        return Fail("Expected value but found invalid token at character " + std::to_string(position));
    }

    const std::string& error() const { return _error; }

private:
    // One open container. Its table lies on the Lua stack, not here; `next` is the 1-based slot
    // for the coming array element and is not used for objects.
    struct Frame {
        bool array;
        int next;
    };

    bool Fail(std::string message) {
        if (_error.empty()) _error = std::move(message);
        return false;
    }

    template <class PushFn>
    bool Leaf(PushFn push) {
        if (!lua_checkstack(_L, 2)) return Fail("JSON too large for the Lua stack");
        push();
        Attach();
        return true;
    }

    // Stores the value on top into the open container (the root stays).
    void Attach() {
        if (_frames.empty()) return;
        Frame& frame = _frames.back();
        if (frame.array) lua_rawseti(_L, -2, frame.next++);
        else lua_rawset(_L, -3);
    }

    bool Open(bool array) {
        if (_frames.size() >= static_cast<std::size_t>(kMaxDepth))
            return Fail("Found too many nested data structures (" + std::to_string(_frames.size() + 1) + ")");
        if (!lua_checkstack(_L, 3)) return Fail("JSON too large for the Lua stack");
        lua_newtable(_L);
        _frames.push_back({array, 1});
        return true;
    }

    bool Close() {
        // The frame goes first, so that Attach() sees the parent. For {"a":[5]} the stack holds
        // object, "a", array when the array closes; with its frame gone the object is the open
        // container, and the array is stored under "a". When the object closes no frame is left
        // and it stays as the result.
        _frames.pop_back();
        Attach();
        return true;
    }

    lua_State* _L;
    std::vector<Frame> _frames;
    std::string _error;
};

int Decode(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    // The text stays at index 1, which keeps it from being collected while the parser reads it,
    // and the finished root lands at index 2.
    lua_settop(L, 1);
    std::string error;
    {
        Builder builder(L);
        bool ok = false;
        try {
            ok = nlohmann::json::sax_parse(text, text + length, &builder);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (ok) {
            if (lua_gettop(L) == 2) return 1;
            error = "Expected value but found T_END at character " + std::to_string(length + 1);
        } else if (error.empty()) {
            error = builder.error();
        }
    }
    lua_settop(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    error = std::string();
    return lua_error(L);
}

}  // namespace

int OpenJsonModule(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{"encode", &Encode}, {"decode", &Decode}, {nullptr, nullptr}};
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    PushNull(L);
    // The same value that decode() yields for null, so scripts can compare against it.
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "cjson");
    lua_setfield(L, -2, "_NAME");
    return 1;
}

// Only registers the opener: require("cjson") runs OpenJsonModule when a script first asks for it.
// Without a package.preload table nothing is registered, and either way the stack is put back to
// its height on entry.
void OpenJson(LuaState& state) {
    lua_State* L = state.L();
    if (!L) return;
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_pushcfunction(L, &OpenJsonModule);
            lua_setfield(L, -2, "cjson");
        }
    }
    lua_settop(L, top);
}

}  // namespace citadel::lua
