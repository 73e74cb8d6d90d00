/*
 * Reads lists of dotted script names and checks them against a live Lua state. Each usable line
 * becomes a record with its kind and place. A check walks the tables from the globals down to the
 * name's parent, then judges the last segment by its raw entry there together with the kinds the
 * binder reports. Table lookups are raw, so no metamethod runs and no property getter is called by
 * them. The helpers pass tables on the Lua stack, and the public functions restore its height
 * before they return.
 */
#include "inventory/NameInventory.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/lua/LuaBind.h"

namespace citadel::testing {

namespace {

// Carriage returns are trimmed too, so a list with CRLF line ends reads the same. The result is a
// view into the argument and must not outlive it.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<NameKind> KindOf(std::string_view word) {
    // The index is cast straight to the enum, so the words must stay in the order of the
    // enumerators: "value" at index 2 is NameKind::Value.
    for (std::size_t i = 0; i < kNameKindWords.size(); ++i)
        if (kNameKindWords[i] == word) return static_cast<NameKind>(i);
    return std::nullopt;
}

std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= gives even an empty path one (empty) segment, so callers may use back() and size() -
    // 1. For "a.b", start goes 0, 2, 4 and the loop ends past size 3.
    while (start <= path.size()) {
        const std::size_t dot = std::min(path.find('.', start), path.size());
        parts.emplace_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

// The kinds under which the class table at `parent` binds `name` (empty when
// it is not a bound class or does not bind the name).
std::set<lua::MemberKind> BoundKinds(lua_State* L, int parent, const std::string& name) {
    std::set<lua::MemberKind> kinds;
    for (const lua::BoundMember& member : lua::ListMembers(L, parent))
        if (member.name == name) kinds.insert(member.kind);
    return kinds;
}

std::string Describe(lua_State* L, int value, const std::set<lua::MemberKind>& kinds) {
    if (kinds.count(lua::MemberKind::InstanceValue)) return "an instance field";
    if (kinds.count(lua::MemberKind::Method)) return "a method";
    // A nil raw entry alone does not mean unbound: a static held behind an accessor has none, so
    // the binder's kinds are consulted first.
    if (kinds.count(lua::MemberKind::StaticValue) && lua_isnil(L, value)) return "a static field";
    if (lua_isnil(L, value)) return "nothing";
    return std::string("a ") + luaL_typename(L, value);
}

// Whether the value at `value` (the raw entry of `parent`) with the bound
// `kinds` is what `kind` asks for.
bool Fits(lua_State* L, NameKind kind, int value, bool parentIsClass, const std::set<lua::MemberKind>& kinds) {
    using lua::MemberKind;
    switch (kind) {
    case NameKind::Class:
        return lua_istable(L, value);
    case NameKind::Function:
        // In a bound class the binder's kind decides, so a method is not accepted as a static
        // function. A plain namespace table has no such kinds, and there the raw type is enough.
        return kinds.count(MemberKind::Function) || (!parentIsClass && lua_isfunction(L, value));
    case NameKind::Method:
        // A callable taking self first may be bound as a plain function.
        return kinds.count(MemberKind::Method) || kinds.count(MemberKind::Function);
    case NameKind::Value:
        return kinds.count(MemberKind::StaticValue) ||
               (!parentIsClass && !lua_isnil(L, value) && !lua_isfunction(L, value));
    case NameKind::Field:
        return kinds.count(MemberKind::InstanceValue) != 0;
    }
    return false;
}

// Expects the parent table on top of the stack and leaves the looked-up value above it; CheckName
// clears both. Indices are taken with lua_gettop so that later pushes don't shift them.
std::optional<std::string> CheckInParent(lua_State* L, const ListedName& name, const std::string& last) {
    const int parent = lua_gettop(L);
    lua_pushlstring(L, last.data(), last.size());
    lua_rawget(L, parent);
    const int value = lua_gettop(L);
    const bool parentIsClass = !lua::ListMembers(L, parent).empty();
    const auto kinds = BoundKinds(L, parent, last);
    if (Fits(L, name.kind, value, parentIsClass, kinds)) return std::nullopt;
    if (kinds.empty() && lua_isnil(L, value)) return std::string("not bound");
    return "bound as " + Describe(L, value, kinds) + ", listed as " +
           std::string(kNameKindWords[static_cast<std::size_t>(name.kind)]);
}

// Pushes the table at segments [0, count) of the path, or returns the
// dotted part that is not a table (nothing pushed then).
std::optional<std::string> PushTable(lua_State* L, const std::vector<std::string>& segments, std::size_t count) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::string walked;
    for (std::size_t i = 0; i < count; ++i) {
        walked += (i ? "." : "") + segments[i];
        lua_pushlstring(L, segments[i].data(), segments[i].size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            // Drops the non-table value and the table it was read from, so a failed walk leaves
            // the stack as it was.
            lua_pop(L, 2);
            return walked;
        }
        // Removes the outer table from under the inner one, so exactly one table is left however
        // deep the path is.
        lua_remove(L, -2);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ListedName> ReadNameList(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::vector<ListedName> names;
    std::ifstream in(file);
    if (!in) {
        errors.push_back(file.filename().string() + ": cannot be read");
        return names;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.filename().string() + ":" + std::to_string(number);
        // Without a "#", find gives npos and substr keeps the whole line. The view points into the
        // line buffer, which the next getline overwrites.
        const std::string_view text = Trim(std::string_view(line).substr(0, line.find('#')));
        if (text.empty()) continue;
        std::istringstream words{std::string(text)};
        std::string kindWord, path, extra;
        // A missing word leaves its string empty and a surplus one lands in extra, so one
        // condition below catches both.
        words >> kindWord >> path >> extra;
        const auto kind = KindOf(kindWord);
        if (!kind || path.empty() || !extra.empty()) {
            errors.push_back(where + ": expected \"<kind> <dotted.path>\", got \"" + std::string(text) + "\"");
            continue;
        }
        names.push_back({*kind, path, where});
    }
    return names;
}

std::vector<std::filesystem::path> NameLists(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".names") files.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps the reports stable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> MembersOf(lua_State* L, const std::string& path) {
    const std::vector<std::string> segments = Segments(path);
    std::set<std::string> names;
    // An empty optional means success, so the body runs only when the table was pushed. The set
    // merges a name bound under several kinds.
    if (!PushTable(L, segments, segments.size())) {
        for (const lua::BoundMember& member : lua::ListMembers(L, -1)) names.insert(member.name);
        lua_pop(L, 1);
    }
    return {names.begin(), names.end()};
}

std::optional<std::string> CheckName(lua_State* L, const ListedName& name) {
    const int top = lua_gettop(L);
    const std::vector<std::string> segments = Segments(name.path);
    // A path of one segment walks zero tables, which makes the global table its parent. The early
    // return needs no cleanup because nothing was pushed.
    if (const auto missing = PushTable(L, segments, segments.size() - 1)) return *missing + " is not bound";
    auto problem = CheckInParent(L, name, segments.back());
    lua_settop(L, top);
    return problem;
}

}  // namespace citadel::testing
