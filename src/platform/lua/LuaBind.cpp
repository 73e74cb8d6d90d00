// The binder's run-time half: the guarded thunk every bound function goes
// through, overload choice, the metatables of bound classes and the weak
// object table that gives each C++ object one Lua value.
//
// Layout in Lua. A class is a table (its static functions, instance methods,
// constants and enums) with a metatable whose __index/__newindex reach the
// static properties and whose __call constructs. Instances are userdata
// boxes sharing one metatable per class: __index is the class table itself
// while the class has no instance properties (one table lookup per method
// call), and a small function over the getters and the class table once it
// has some. Every function value is a C closure over its FunctionSet, which
// the state's StateImpl owns.
#include "platform/lua/LuaBind.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/lua/LuaSandbox.h"
#include "platform/lua/detail/StateImpl.h"

namespace citadel::lua {

ArgError::ArgError(int index, std::string expected, std::string got)
    : ScriptError(expected + " expected, got " + got), _index(index), _expected(std::move(expected)),
      _got(std::move(got)) {}

[[noreturn]] void ThrowArgError(lua_State* L, int index, const char* expected) {
    std::string got;
    if (detail::Box* box = detail::ToBox(L, index); box && box->cls) got = box->cls->name;
    else got = luaL_typename(L, index);
    throw ArgError(index, expected, std::move(got));
}

namespace detail {

// ---- the guard ----

// Lua's wording for a bad argument, with the caller's position in front.
void PushArgMessage(lua_State* L, const FunctionSet& set, const ArgError& error) {
    int narg = error.index();
    lua_Debug ar;
    const bool calledAsMethod = lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.namewhat &&
                                std::string_view(ar.namewhat) == "method";
    if (set.site.indexer || calledAsMethod) {
        --narg;  // obj:Name(...) and obj[key] do not count self
    }
    luaL_where(L, 1);
    if (narg == 0)
        lua_pushfstring(L, "calling '%s' on bad self (%s)", set.site.name.c_str(), error.what());
    else
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", narg, set.site.name.c_str(), error.what());
    lua_concat(L, 2);
}

void PushErrorMessage(lua_State* L, const char* message) {
    luaL_where(L, 1);
    lua_pushstring(L, message);
    lua_concat(L, 2);
}

namespace {

int Dispatch(lua_State* L, const FunctionSet& set) {
    const auto& overloads = set.overloads;
    if (overloads.size() == 1) return overloads.front().invoke(L, overloads.front().fn.get());
    const int first = set.site.method ? 2 : 1;
    const int nargs = lua_gettop(L) - (first - 1);
    for (const Overload& o : overloads)
        if (o.arity == nargs && o.matches(L, first)) return o.invoke(L, o.fn.get());
    // Extra arguments are ignored, as Lua ignores them: the overload using
    // most of them wins.
    const Overload* best = nullptr;
    for (const Overload& o : overloads)
        if (o.arity < nargs && (!best || o.arity > best->arity) && o.matches(L, first)) best = &o;
    if (best) return best->invoke(L, best->fn.get());
    // The overload taking this many arguments reports the one that does not fit.
    for (const Overload& o : overloads)
        if (o.arity == nargs) return o.invoke(L, o.fn.get());
    throw ScriptError("no overload of '" + set.site.name + "' takes " + std::to_string(nargs) + " arguments");
}

// Every bound function is this closure. A C++ exception stops here: its
// message is pushed, the C++ frames unwind, and only then is the Lua error
// raised. (Lua errors raised inside are not caught: LuaJIT unwinds them
// through these frames itself.)
int Thunk(lua_State* L) {
    const auto* set = static_cast<const FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        if (set->raw) return set->rawFunction(L);
#if defined(CITADEL_DEBUG_BUILD)
        const int top = lua_gettop(L);
        const int results = Dispatch(L, *set);
        CheckStackBalance(L, top + results, set->site.name.c_str());
        return results;
#else
        return Dispatch(L, *set);
#endif
    } catch (const ArgError& error) {
        PushArgMessage(L, *set, error);
    } catch (const std::exception& error) {
        PushErrorMessage(L, error.what());
    }
    return lua_error(L);
}

// Every bound function carries this address as its second upvalue.
char kThunkMarker;

FunctionSet* SetOf(lua_State* L, int index) {
    if (!lua_iscfunction(L, index) || !lua_getupvalue(L, index, 2)) return nullptr;
    const bool ours = lua_touserdata(L, -1) == &kThunkMarker;
    lua_pop(L, 1);
    if (!ours) return nullptr;
    lua_getupvalue(L, index, 1);
    auto* set = static_cast<FunctionSet*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return set;
}

FunctionSet& NewSet(LuaState& state, std::string_view name, bool method, const void* owner) {
    auto set = std::make_unique<FunctionSet>();
    set->site.name = std::string(name);
    set->site.method = method;
    set->owner = owner;
    FunctionSet& ref = *set;
    state.Impl().functionSets.push_back(std::move(set));
    return ref;
}

// A set of one overload calls it directly; larger sets choose.
void PushThunk(lua_State* L, FunctionSet& set) {
    lua_pushlightuserdata(L, &set);
    lua_pushlightuserdata(L, &kThunkMarker);
    const bool single = !set.raw && set.overloads.size() == 1 && set.overloads.front().direct;
    lua_pushcclosure(L, single ? set.overloads.front().direct : &Thunk, 2);
}

}  // namespace

FunctionSet* FunctionSetOf(lua_State* L, int index) { return SetOf(L, index); }

namespace {

lua_State* Live(LuaState& state) {
    lua_State* L = state.L();
    if (!L) throw std::logic_error("binding into a disposed Lua state");
    return L;
}

// ---- metamethods ----

int BoxGc(lua_State* L) {
    auto* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (box && box->magic == kBoxMagic) {
        box->~Box();
        box->magic = 0;
    }
    return 0;
}

int BoxToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) return 0;
    const char* name = box->cls ? box->cls->name.c_str() : "object";
    if (LivePtr(*box)) lua_pushfstring(L, "%s: %p", name, box->ptr);
    else lua_pushfstring(L, "%s: destroyed", name);
    return 1;
}

// Calls an indexer thunk (function and arguments pushed). Its error
// message gets the script's position, which the thunk cannot see from
// under the metamethod.
void CallIndexer(lua_State* L, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, 0) == 0) return;
    if (lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    lua_error(L);
}

// Instance __index once the class has properties: upvalue 1 the getters,
// upvalue 2 the class table, upvalue 3 (when the class has one) the indexer
// called for keys that name no member.
int IndexWithProperties(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1) || !lua_isfunction(L, lua_upvalueindex(3))) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    CallIndexer(L, 2, 1);
    return 1;
}

// A key for a message, never converted in place.
const char* KeyText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);
    return luaL_typename(L, index);
}

// Instance __newindex: upvalue 1 the setters, upvalue 2 the class name,
// upvalue 3 (when the class has one) the indexer's setter.
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1) && lua_isfunction(L, lua_upvalueindex(3))) {
        lua_pushvalue(L, lua_upvalueindex(3));
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        CallIndexer(L, 3, 0);
        return 0;
    }
    if (lua_isnil(L, -1)) {
        return luaL_error(L, "field or property '%s' of '%s' is missing or read-only", KeyText(L, 2),
                          lua_tostring(L, lua_upvalueindex(2)));
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

// Class-table __index: upvalue 1 the static getters.
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) return 1;
    lua_call(L, 0, 1);
    return 1;
}

// Class-table __newindex: static setters; other names are stored (scripts
// may extend a class table).
int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_rawset(L, 1);
        return 0;
    }
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
}

// Class(args...) is Class.New(args...).
int ClassCall(lua_State* L) {
    CheckCStack(L);  // a script's own New may call the class again
    lua_pushliteral(L, "New");
    lua_rawget(L, 1);
    if (lua_isnil(L, -1)) return luaL_error(L, "this class has no constructor");
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

// Copies every entry of table `from` missing in table `to` (both refs).
void Inherit(lua_State* L, int from, int to) {
    PushRef(L, to);
    PushRef(L, from);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pushvalue(L, -2);
        lua_rawget(L, -5);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
    }
    lua_pop(L, 2);
}

void UseIndexWithProperties(lua_State* L, ClassInfo& cls) {
    if (cls.hasProperties) return;
    cls.hasProperties = true;
    PushRef(L, cls.metatable);
    PushRef(L, cls.getters);
    PushRef(L, cls.classTable);
    lua_pushcclosure(L, &IndexWithProperties, 2);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

void* CastFrom(const ClassInfo& cls, void* p, std::size_t targetId) {
    if (cls.id == targetId) return p;
    for (const ClassInfo::Base& base : cls.bases)
        if (void* q = CastFrom(*base.info, base.up(p), targetId)) return q;
    return nullptr;
}

}  // namespace

std::size_t NextClassId() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1);
}

void* CastToBase(const ClassInfo& cls, void* p, std::size_t targetId) { return CastFrom(cls, p, targetId); }

ClassInfo* FindClass(lua_State* L, std::size_t id) {
    auto& byId = ImplOf(L).byId;
    return id < byId.size() ? byId[id] : nullptr;
}

ClassInfo* FindClassByType(lua_State* L, std::type_index type) {
    auto& byType = ImplOf(L).byType;
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

[[noreturn]] void ThrowUnbound(const char* typeName) {
    throw ScriptError(std::string("no Lua binding for C++ type ") + typeName);
}

void ThrowNotNumber(lua_State* L, int index) { ThrowArgError(L, index, "number"); }
void ThrowNotString(lua_State* L, int index) { ThrowArgError(L, index, "string"); }

void PushBox(lua_State* L, ClassInfo* cls, void* address, const void* identityKey, std::shared_ptr<void> owner,
             const engine::Object* engineObject) {
    luaL_checkstack(L, 4, "object");
    StateImpl& impl = ImplOf(L);
    PushRef(L, impl.objects);
    lua_pushlightuserdata(L, const_cast<void*>(identityKey));
    lua_rawget(L, -2);
    if (Box* existing = ToBox(L, -1)) {
        // The same live object, seen as this class or a derived one: reuse.
        if (CastBox(*existing, cls->id)) {
            if (!existing->owner && owner) existing->owner = std::move(owner);
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    void* memory = lua_newuserdata(L, sizeof(Box));
    Box* box = new (memory) Box();
    box->cls = cls;
    box->ptr = address;
    box->owner = std::move(owner);
    if (engineObject) {
        box->handle = engine::Handle<engine::Object>(engineObject);
        box->tracked = true;
    }
    PushRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<void*>(identityKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

ClassInfo* RegisterClass(LuaState& state, int namespaceTable, std::size_t id, std::type_index type,
                         std::string_view name, const std::vector<std::pair<std::size_t, void* (*)(void*)>>& bases) {
    lua_State* L = Live(state);
    StateImpl& impl = state.Impl();
    if (ClassInfo* existing = FindClass(L, id)) return existing;
    const int top = lua_gettop(L);

    auto owned = std::make_unique<ClassInfo>();
    ClassInfo& cls = *owned;
    cls.id = id;
    cls.name = std::string(name);
    for (const auto& [baseId, up] : bases) {
        ClassInfo* base = FindClass(L, baseId);
        if (!base) throw std::logic_error("bind the base class of " + cls.name + " first");
        cls.bases.push_back({base, up});
    }
    lua_newtable(L);
    cls.getters = NewRef(L);
    lua_newtable(L);
    cls.setters = NewRef(L);
    lua_newtable(L);
    cls.staticGetters = NewRef(L);
    lua_newtable(L);
    cls.staticSetters = NewRef(L);

    lua_newtable(L);  // the class table and its metatable
    lua_newtable(L);
    PushRef(L, cls.staticGetters);
    lua_pushcclosure(L, &StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    PushRef(L, cls.staticSetters);
    lua_pushcclosure(L, &StaticNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &ClassCall);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    cls.classTable = NewRef(L);
    PushRef(L, namespaceTable);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    lua_newtable(L);  // the instance metatable
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "__index");
    PushRef(L, cls.setters);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "__name");
    cls.metatable = NewRef(L);
    lua_pop(L, 1);

    for (const ClassInfo::Base& base : cls.bases) {
        Inherit(L, base.info->classTable, cls.classTable);
        Inherit(L, base.info->getters, cls.getters);
        Inherit(L, base.info->setters, cls.setters);
        Inherit(L, base.info->staticGetters, cls.staticGetters);
        Inherit(L, base.info->staticSetters, cls.staticSetters);
        if (base.info->hasProperties) UseIndexWithProperties(L, cls);
    }

    if (impl.byId.size() <= id) impl.byId.resize(id + 1, nullptr);
    impl.byId[id] = &cls;
    impl.byType[type] = &cls;
    impl.classes.push_back(std::move(owned));
    lua_settop(L, top);
    return &cls;
}

void AddFunction(LuaState& state, int table, const void* owner, std::string_view name, bool method,
                 Overload overload) {
    lua_State* L = Live(state);
    const int top = lua_gettop(L);
    PushRef(L, table);
    if (!owner) owner = lua_topointer(L, -1);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    FunctionSet* existing = SetOf(L, -1);
    if (!existing && !lua_isnil(L, -1))
        throw std::logic_error("'" + std::string(name) + "' is already bound as something else");
    lua_pop(L, 1);
    if (existing && existing->owner == owner) {
        existing->overloads.push_back(std::move(overload));
        lua_pushlstring(L, name.data(), name.size());
        PushThunk(L, *existing);  // no longer a set of one
        lua_rawset(L, -3);
    } else {
        // A new set; one inherited from a base keeps its overloads after ours.
        FunctionSet& set = NewSet(state, name, method, owner);
        set.overloads.push_back(std::move(overload));
        if (existing) set.overloads.insert(set.overloads.end(), existing->overloads.begin(), existing->overloads.end());
        lua_pushlstring(L, name.data(), name.size());
        PushThunk(L, set);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

void AddRawFunction(LuaState& state, int table, const void* owner, std::string_view name, lua_CFunction fn) {
    lua_State* L = Live(state);
    FunctionSet& set = NewSet(state, name, false, owner);
    set.raw = true;
    set.rawFunction = fn;
    PushRef(L, table);
    lua_pushlstring(L, name.data(), name.size());
    PushThunk(L, set);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void AddAccessor(LuaState& state, ClassInfo* cls, std::string_view name, bool isStatic, Overload* getter,
                 Overload* setter) {
    lua_State* L = Live(state);
    const int top = lua_gettop(L);
    auto store = [&](int table, Overload* overload, bool method) {
        FunctionSet& set = NewSet(state, name, method, cls);
        set.overloads.push_back(std::move(*overload));
        PushRef(L, table);
        lua_pushlstring(L, name.data(), name.size());
        PushThunk(L, set);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    };
    if (getter) store(isStatic ? cls->staticGetters : cls->getters, getter, !isStatic);
    if (setter) store(isStatic ? cls->staticSetters : cls->setters, setter, !isStatic);
    if (!isStatic) UseIndexWithProperties(L, *cls);
    lua_settop(L, top);
}

void AddIndexer(LuaState& state, ClassInfo* cls, Overload getter, Overload setter) {
    lua_State* L = Live(state);
    const int top = lua_gettop(L);
    auto store = [&](Overload overload) {
        FunctionSet& set = NewSet(state, "[]", true, cls);
        set.site.indexer = true;
        set.overloads.push_back(std::move(overload));
        PushThunk(L, set);
        return NewRef(L);
    };
    cls->indexGetter = store(std::move(getter));
    cls->indexSetter = store(std::move(setter));
    cls->hasProperties = true;
    PushRef(L, cls->metatable);
    PushRef(L, cls->getters);
    PushRef(L, cls->classTable);
    PushRef(L, cls->indexGetter);
    lua_pushcclosure(L, &IndexWithProperties, 3);
    lua_setfield(L, -2, "__index");
    PushRef(L, cls->setters);
    lua_pushlstring(L, cls->name.data(), cls->name.size());
    PushRef(L, cls->indexSetter);
    lua_pushcclosure(L, &InstanceNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_settop(L, top);
}

lua_State* BeginSet(LuaState& state, int table, std::string_view name) {
    lua_State* L = Live(state);
    PushRef(L, table);
    lua_pushlstring(L, name.data(), name.size());
    return L;
}

void EndSet(lua_State* L) {
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int NamespaceTable(LuaState& state, int parentTable, std::string_view dottedPath) {
    lua_State* L = Live(state);
    if (parentTable == LUA_NOREF) lua_pushvalue(L, LUA_GLOBALSINDEX);
    else PushRef(L, parentTable);
    std::size_t start = 0;
    while (start < dottedPath.size()) {
        std::size_t dot = dottedPath.find('.', start);
        if (dot == std::string_view::npos) dot = dottedPath.size();
        const std::string_view part = dottedPath.substr(start, dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
    return NewRef(L);
}

void ReleaseTable(LuaState& state, int table) {
    if (lua_State* L = state.L()) luaL_unref(L, LUA_REGISTRYINDEX, table);
}

int ClassTable(const ClassInfo* cls) { return cls->classTable; }

int NewTableIn(LuaState& state, int table, std::string_view name) {
    lua_State* L = Live(state);
    PushRef(L, table);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    return NewRef(L);
}

}  // namespace detail

namespace {

const detail::ClassInfo* ClassAt(lua_State* L, int index) {
    if (!lua_istable(L, index)) return nullptr;
    for (const auto& cls : detail::ImplOf(L).classes) {
        detail::PushRef(L, cls->classTable);
        const bool same = lua_rawequal(L, -1, index) != 0;
        lua_pop(L, 1);
        if (same) return cls.get();
    }
    return nullptr;
}

// Appends the string keys of the registry table `table`, each as `kind`.
void ListKeys(lua_State* L, int table, MemberKind kind, std::vector<BoundMember>& out) {
    detail::PushRef(L, table);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) out.push_back({lua_tostring(L, -2), kind});
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

MemberKind KindOfClassEntry(lua_State* L, int valueIndex) {
    if (!lua_isfunction(L, valueIndex)) return MemberKind::StaticValue;
    const detail::FunctionSet* set = detail::SetOf(L, valueIndex);
    return set && set->site.method ? MemberKind::Method : MemberKind::Function;
}

}  // namespace

std::vector<BoundMember> ListMembers(lua_State* L, int index) {
    std::vector<BoundMember> members;
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    const detail::ClassInfo* cls = ClassAt(L, index);
    if (!cls) return members;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) members.push_back({lua_tostring(L, -2), KindOfClassEntry(L, -1)});
        lua_pop(L, 1);
    }
    ListKeys(L, cls->staticGetters, MemberKind::StaticValue, members);
    ListKeys(L, cls->staticSetters, MemberKind::StaticValue, members);
    ListKeys(L, cls->getters, MemberKind::InstanceValue, members);
    ListKeys(L, cls->setters, MemberKind::InstanceValue, members);
    lua_settop(L, top);
    return members;
}

Namespace::Namespace(LuaState& state, std::string_view dottedPath)
    : _state(&state), _table(detail::NamespaceTable(state, LUA_NOREF, dottedPath)) {}

Namespace::~Namespace() { detail::ReleaseTable(*_state, _table); }

Namespace Namespace::Child(std::string_view dottedPath) {
    return Namespace(*_state, detail::NamespaceTable(*_state, _table, dottedPath));
}

Namespace& Namespace::Raw(std::string_view name, lua_CFunction f) {
    detail::AddRawFunction(*_state, _table, nullptr, name, f);
    return *this;
}

const void* Namespace::Owner() const { return nullptr; }

}  // namespace citadel::lua
