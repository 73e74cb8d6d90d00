// The name inventory: lists of script-visible names with their kinds, one
// "<kind> <dotted.path>" per line ("#" starts a comment), checked against a
// live Lua state. Kinds:
//   class     a bound class or a namespace table
//   function  a static function (called without self)
//   value     a static field, property, constant or enum value
//   method    an instance operation
//   field     an instance field or property
// Fields and properties are found through the binder's accessor tables, so
// one whose current value is nil still counts as bound.
#pragma once

#include <lua.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::testing {

enum class NameKind { Class, Function, Value, Method, Field };
inline constexpr std::array<std::string_view, 5> kNameKindWords = {"class", "function", "value", "method", "field"};

struct ListedName {
    NameKind kind;
    std::string path;  // dotted, from the global table
    std::string where; // "file.names:12", for messages
};

// The names of one list. A line that is neither blank, a comment nor
// "<kind> <path>" is reported in `errors` with its place.
std::vector<ListedName> ReadNameList(const std::filesystem::path& file, std::vector<std::string>& errors);

// Every "*.names" file of `folder`, in name order.
std::vector<std::filesystem::path> NameLists(const std::filesystem::path& folder);

// The names bound by the class table at the dotted `path` (none when the
// path is not a bound class), each once, in name order.
std::vector<std::string> MembersOf(lua_State* L, const std::string& path);

// Why `name` does not resolve with its kind in `L`, or nullopt when it does.
std::optional<std::string> CheckName(lua_State* L, const ListedName& name);

}  // namespace citadel::testing
