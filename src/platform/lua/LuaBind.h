// The class binder: makes C++ classes, functions, fields, properties, enums
// and constants visible to scripts. A binding is a list of registrations in a
// bind_<Class>.cpp beside the class, the only place its script-visible names
// are spelled:
//
//   void Bind_BundleInfo(citadel::lua::LuaState& state) {
//       using namespace citadel::lua;
//       Namespace(state, "GameFramework")
//           .Class<BundleInfo>("BundleInfo")
//           .Constructor<std::string>()                       // BundleInfo.New(path), BundleInfo(path)
//           .Field("reference", &BundleInfo::reference)       // read and write
//           .ReadOnlyField("path", &BundleInfo::path)
//           .Method("IsLoaded", &BundleInfo::IsLoaded)        // info:IsLoaded()
//           .Method("ReleaseBundle", &BundleInfo::ReleaseBundle)
//           .Method("GetName", [](const BundleInfo& self) { return self.path; })  // self first
//           .Property("loading", &BundleInfo::IsLoading)      // getter (and optional setter)
//           .Function("Count", &BundleInfo::Count)            // static: BundleInfo.Count()
//           .StaticField("CacheTime", &BundleManager::CacheTime)
//           .Constant("MAX", 30)
//           .Enum<LoadState>("LoadState", {{"Loading", LoadState::Loading}});
//   }
//
// Rules:
//   - Namespaces are nested tables ("Common.Utils" gives Common.Utils.Tick);
//     Namespace(state, "") is the global table.
//   - Class<Derived, Base>: the base must be bound first in the same state;
//     the derived class starts with everything the base has at that moment and
//     its objects convert to the base wherever a base is expected.
//   - Registering a name again adds an overload: a call picks the first
//     overload whose argument count and types fit (self not counted).
//   - Non-const lvalue references to values (int&, std::string&, ...) are
//     out-parameters: scripts do not pass them, they come back as extra
//     results after the return value. A lua_State* parameter receives the
//     calling state and takes no argument either.
//   - Objects have identity: pushing the same object twice gives the same Lua
//     value (a weak registry), so == holds. T* and T& results are pushed by
//     identity; a bound class returned or read by value is copied and the copy
//     is owned by Lua; std::shared_ptr<T> results are held by Lua. A raw object
//     whose class derives from enable_shared_from_this is held by shared
//     ownership while Lua refers to it, so it lives for the length of any call.
//   - A thrown C++ exception never crosses into Lua: every thunk is guarded
//     and raises a Lua error with the exception's message. Wrong arguments
//     raise Lua's own wording: "bad argument #2 to 'Load' (string expected,
//     got nil)", "calling 'IsLoaded' on bad self (BundleInfo expected, got nil)".
//   - Indexer(get, set) makes obj[key] reach C++ for keys that name no member.
//   - Debug builds assert that every thunk leaves exactly its results on the stack.
//
// Binding errors (a base not bound, a name clash between kinds) throw
// std::logic_error when the binding runs.
#pragma once

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/lua/LuaCallback.h"
#include "platform/lua/LuaState.h"

namespace citadel::lua {

namespace detail {

struct CallSite {
    std::string name;
    bool method = false;   // the first Lua argument is self
    bool indexer = false;  // reached through obj[key]: self is not an argument the script wrote
};

struct ParamType;  // below, with the rules that fill it

struct Overload {
    int (*invoke)(lua_State* L, void* target) = nullptr;  // `target` is fn.get()
    lua_CFunction direct = nullptr;  // the guarded thunk calling `invoke` itself (sets of one)
    bool (*matches)(lua_State* L, int first) = nullptr;
    int arity = 0;                 // Lua arguments taken, self not counted
    std::shared_ptr<void> fn;      // the bound callable
    const std::vector<ParamType>* declared = nullptr;  // the C++ types of those arguments
};

struct FunctionSet {
    CallSite site;
    const void* owner = nullptr;   // the class or namespace that registered it
    bool raw = false;              // a hand-written lua_CFunction (no balance check)
    lua_CFunction rawFunction = nullptr;
    std::vector<Overload> overloads;
};

// ---- the guard (LuaBind.cpp) ----

// Push the Lua error message for an exception caught at the boundary.
void PushArgMessage(lua_State* L, const FunctionSet& set, const ArgError& error);
void PushErrorMessage(lua_State* L, const char* message);

inline const FunctionSet& ThunkSet(lua_State* L) {
    return *static_cast<const FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Where a single-overload thunk finds its callable of type F. Reading the
// closure's upvalue is the costliest step of a small call, so it is skipped
// when the type alone tells: a stateless callable (a lambda without captures)
// is made on the spot, and a function or member pointer that is the only
// value of its type bound in the process is remembered here. A second value
// of the same type turns the shortcut off for good (main thread only, as
// every binding is).
template <class F>
struct ThunkTarget {
    static constexpr bool kComparable = std::is_pointer_v<F> || std::is_member_function_pointer_v<F>;
    static inline F sole{};
    static inline bool noted = false;
    static inline bool ambiguous = true;  // until exactly one value is noted

    // Called for every callable of type F bound, before its thunk can run.
    static void Note([[maybe_unused]] const F& f) {
        if constexpr (kComparable) {
            if (!noted) {
                sole = f;
                noted = true;
                ambiguous = false;
            } else if (sole != f) {
                ambiguous = true;
            }
        }
    }

    static void* Find(lua_State* L) {
        if constexpr (std::is_empty_v<F> && std::is_default_constructible_v<F>) {
            (void)L;
            static F stateless{};
            return &stateless;
        } else {
            if constexpr (kComparable) {
                if (!ambiguous) return &sole;
            }
            return ThunkSet(L).overloads.front().fn.get();
        }
    }
};

// The thunk of a function set with a single overload: the same guard as the
// general thunk, with the call known at compile time (no overload choice).
// Upvalue 1 is the set, read on this path only when ThunkTarget must.
template <class F, int (*Invoke)(lua_State*, void*)>
int DirectThunk(lua_State* L) {
    try {
#if defined(CITADEL_DEBUG_BUILD)
        const int top = lua_gettop(L);
        const int results = Invoke(L, ThunkTarget<F>::Find(L));
        CheckStackBalance(L, top + results, ThunkSet(L).site.name.c_str());
        return results;
#else
        return Invoke(L, ThunkTarget<F>::Find(L));
#endif
    } catch (const ArgError& error) {
        PushArgMessage(L, ThunkSet(L), error);
    } catch (const std::exception& error) {
        PushErrorMessage(L, error.what());
    }
    return lua_error(L);
}

// ---- argument and result classification ----

template <class T, class = void>
struct IsBoundObject : std::false_type {};
template <class T>
struct IsBoundObject<T, std::void_t<typename Stack<T>::BoundObject>> : std::true_type {};
template <class T>
constexpr bool kIsObject = std::is_class_v<T> && IsBoundObject<T>::value;

// Storage for one parameter of type A while a call runs.
template <class A, class = void>
struct Arg {
    using V = std::remove_cv_t<std::remove_reference_t<A>>;
    static constexpr int consumes = 1;
    static constexpr bool out = false;
    V value;
    Arg(lua_State* L, int index) : value(Stack<V>::Get(L, index)) {}
    V&& Get() { return std::move(value); }
    static bool Is(lua_State* L, int index) { return Stack<V>::Is(L, index); }
};

template <>
struct Arg<lua_State*> {
    static constexpr int consumes = 0;
    static constexpr bool out = false;
    lua_State* L;
    Arg(lua_State* state, int) : L(state) {}
    lua_State* Get() { return L; }
    static bool Is(lua_State*, int) { return true; }
};

// Objects by reference: no copy, never nil.
template <class T>
struct Arg<T&, std::enable_if_t<kIsObject<std::remove_cv_t<T>>>> {
    static constexpr int consumes = 1;
    static constexpr bool out = false;
    T* p;
    Arg(lua_State* L, int index) : p(GetObject<T>(L, index, false)) {}
    T& Get() { return *p; }
    static bool Is(lua_State* L, int index) { return Stack<std::remove_cv_t<T>>::Is(L, index); }
};

// Out-parameters: not passed by scripts, returned after the result.
template <class T>
struct Arg<T&, std::enable_if_t<!std::is_const_v<T> && !kIsObject<T>>> {
    static constexpr int consumes = 0;
    static constexpr bool out = true;
    T value{};
    Arg(lua_State*, int) {}
    T& Get() { return value; }
    static bool Is(lua_State*, int) { return true; }
};

template <class... A>
constexpr std::array<int, sizeof...(A) + 1> ArgOffsets() {
    std::array<int, sizeof...(A) + 1> offsets{};
    std::size_t i = 0;
    int at = 0;
    ((offsets[i++] = at, at += Arg<A>::consumes), ...);
    offsets[i] = at;
    return offsets;
}

template <class... A>
constexpr int Arity() {
    return ArgOffsets<A...>()[sizeof...(A)];
}

template <class... A, std::size_t... I>
bool MatchArgsImpl([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto offsets = ArgOffsets<A...>();
    return ((Arg<A>::consumes == 0 || Arg<A>::Is(L, first + offsets[I])) && ...);
}
template <class... A>
bool MatchArgs(lua_State* L, int first) {
    return MatchArgsImpl<A...>(L, first, std::index_sequence_for<A...>{});
}

// ---- declared parameter types, for lookups by exact type (LuaReflect.h) ----

enum class ParamKind : std::uint8_t { Int32, Int64, Single, Double, Bool, String, Object, Other };

struct ParamType {
    ParamKind kind = ParamKind::Other;
    std::size_t classId = 0;  // the bound class, for Object
    friend bool operator==(const ParamType&, const ParamType&) = default;
};

template <class T>
struct SharedTarget {
    using type = void;
};
template <class T>
struct SharedTarget<std::shared_ptr<T>> {
    using type = T;
};

template <class A>
ParamType DeclaredType() {
    using V = std::remove_cv_t<std::remove_reference_t<A>>;
    using Pointee = std::remove_cv_t<std::remove_pointer_t<V>>;
    using Shared = typename SharedTarget<V>::type;
    if constexpr (std::is_same_v<V, bool>) return {ParamKind::Bool};
    else if constexpr (std::is_integral_v<V> && std::is_signed_v<V> && sizeof(V) == 4) return {ParamKind::Int32};
    else if constexpr (std::is_integral_v<V> && std::is_signed_v<V> && sizeof(V) == 8) return {ParamKind::Int64};
    else if constexpr (std::is_same_v<V, float>) return {ParamKind::Single};
    else if constexpr (std::is_same_v<V, double>) return {ParamKind::Double};
    else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view> ||
                       std::is_same_v<V, const char*>)
        return {ParamKind::String};
    else if constexpr (kIsObject<V>) return {ParamKind::Object, ClassIdOf<V>()};
    else if constexpr (std::is_pointer_v<V> && kIsObject<Pointee>) return {ParamKind::Object, ClassIdOf<Pointee>()};
    else if constexpr (!std::is_void_v<Shared>) return {ParamKind::Object, ClassIdOf<std::remove_cv_t<Shared>>()};
    else return {ParamKind::Other};
}

// The types of the Lua arguments a callable with parameters A... takes
// (out-parameters and the state take none).
template <class... A>
const std::vector<ParamType>* DeclaredTypes() {
    static const std::vector<ParamType> types = [] {
        std::vector<ParamType> t;
        ((Arg<A>::consumes == 1 ? t.push_back(DeclaredType<A>()) : void()), ...);
        return t;
    }();
    return &types;
}

template <class R, class = void>
struct ReturnPusher {
    template <class V>
    static int Push(lua_State* L, V&& value) {
        Stack<std::remove_cv_t<std::remove_reference_t<R>>>::Push(L, std::forward<V>(value));
        return 1;
    }
};
template <class T>
struct ReturnPusher<T&, std::enable_if_t<kIsObject<T> && !std::is_const_v<T>>> {
    static int Push(lua_State* L, T& value) {
        Stack<T*>::Push(L, &value);
        return 1;
    }
};
template <class... T>
struct ReturnPusher<std::tuple<T...>> {
    static int Push(lua_State* L, std::tuple<T...> values) {
        luaL_checkstack(L, static_cast<int>(sizeof...(T)), "results");
        std::apply([L](auto&&... v) { (ReturnPusher<T>::Push(L, std::forward<decltype(v)>(v)), ...); },
                   std::move(values));
        return static_cast<int>(sizeof...(T));
    }
};

template <class A>
int PushOut(lua_State* L, Arg<A>& arg) {
    if constexpr (Arg<A>::out) {
        Stack<std::remove_reference_t<A>>::Push(L, arg.value);
        return 1;
    } else {
        (void)L;
        (void)arg;
        return 0;
    }
}

template <class R, class... A, class Call, std::size_t... I>
int CallWithImpl(lua_State* L, [[maybe_unused]] int first, Call& call, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto offsets = ArgOffsets<A...>();
    std::tuple<Arg<A>...> args{Arg<A>(L, first + offsets[I])...};
    int results = 0;
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(args).Get()...);
    } else {
        results = ReturnPusher<R>::Push(L, call(std::get<I>(args).Get()...));
    }
    return (results + ... + PushOut<A>(L, std::get<I>(args)));
}

// Reads A... from `first` on, calls `call`, pushes the result and the
// out-parameters; returns the number of results.
template <class R, class... A, class Call>
int CallWith(lua_State* L, int first, Call&& call) {
    return CallWithImpl<R, A...>(L, first, call, std::index_sequence_for<A...>{});
}

// ---- callable signatures ----

template <class F>
struct Signature : Signature<decltype(&F::operator())> {
    static constexpr bool member = false;
};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool member = false;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};
// Lambdas and functors: the call operator's parameters, without the object.
template <class R, class C, class... A>
struct FunctorSignature {
    using Ret = R;
    using Args = std::tuple<A...>;
};

template <class F, class = void>
struct CallableTraits;
template <class F>
struct CallableTraits<F, std::enable_if_t<std::is_pointer_v<F> || std::is_member_function_pointer_v<F>>>
    : Signature<F> {};
template <class Op>
struct OperatorTraits;
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...)> : FunctorSignature<R, C, A...> {};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) const> : FunctorSignature<R, C, A...> {};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) noexcept> : FunctorSignature<R, C, A...> {};
template <class R, class C, class... A>
struct OperatorTraits<R (C::*)(A...) const noexcept> : FunctorSignature<R, C, A...> {};
template <class F>
struct CallableTraits<F, std::enable_if_t<std::is_class_v<F>>> : OperatorTraits<decltype(&F::operator())> {
    static constexpr bool member = false;
};

// ---- invokers ----

template <class F, class R, class... A>
int InvokeFree(lua_State* L, void* target) {
    F& f = *static_cast<F*>(target);
    return CallWith<R, A...>(L, 1, [&f](auto&&... a) -> decltype(auto) {
        return std::invoke(f, std::forward<decltype(a)>(a)...);
    });
}

template <class C, class M, class R, class... A>
int InvokeMember(lua_State* L, void* target) {
    const M m = *static_cast<const M*>(target);
    C* self = GetObject<C>(L, 1, false);
    const auto keep = KeepAlive(self);
    return CallWith<R, A...>(L, 2, [self, m](auto&&... a) -> decltype(auto) {
        return (self->*m)(std::forward<decltype(a)>(a)...);
    });
}

template <class P>
struct SelfClass {
    using type = std::remove_cv_t<std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<P>>>>;
};
template <class T>
struct SelfClass<std::shared_ptr<T>> {
    using type = T;
};
template <class T>
struct SelfClass<const std::shared_ptr<T>&> {
    using type = T;
};

template <class C, class P>
decltype(auto) SelfAs(lua_State* L, C* self) {
    using D = std::remove_cv_t<std::remove_reference_t<P>>;
    if constexpr (std::is_pointer_v<D>) {
        return static_cast<D>(self);
    } else if constexpr (!std::is_same_v<D, typename SelfClass<P>::type>) {
        // shared_ptr<C>: shares the box's ownership.
        return D(ToBox(L, 1)->owner, self);
    } else {
        (void)L;
        return static_cast<P>(*self);
    }
}

// A callable whose first parameter is self (C&, const C&, C* or shared_ptr<C>).
template <class C, class F, class R, class P, class... A>
int InvokeWithSelf(lua_State* L, void* target) {
    F& f = *static_cast<F*>(target);
    C* self = GetObject<C>(L, 1, false);
    const auto keep = KeepAlive(self);
    return CallWith<R, A...>(L, 2, [&f, self, L](auto&&... a) -> decltype(auto) {
        return std::invoke(f, SelfAs<C, P>(L, self), std::forward<decltype(a)>(a)...);
    });
}

template <class F, class R, class... A>
Overload MakeFreeOverload(F f, std::tuple<A...>*) {
    Overload o;
    o.invoke = &InvokeFree<F, R, A...>;
    o.direct = &DirectThunk<F, &InvokeFree<F, R, A...>>;
    ThunkTarget<F>::Note(f);
    o.matches = &MatchArgs<A...>;
    o.declared = DeclaredTypes<A...>();
    o.arity = Arity<A...>();
    o.fn = std::make_shared<F>(std::move(f));
    return o;
}

// A static function or a namespace function.
template <class F>
Overload MakeStatic(F f) {
    using T = CallableTraits<F>;
    static_assert(!std::is_member_function_pointer_v<F>, "use Method for member functions");
    return MakeFreeOverload<F, typename T::Ret>(std::move(f), static_cast<typename T::Args*>(nullptr));
}

template <class C, class F, class R, class P, class... A>
Overload MakeSelfOverload(F f, std::tuple<P, A...>*) {
    static_assert(std::is_base_of_v<typename SelfClass<P>::type, C>,
                  "the first parameter of a method must be self (C&, const C&, C* or shared_ptr<C>)");
    Overload o;
    o.invoke = &InvokeWithSelf<C, F, R, P, A...>;
    o.direct = &DirectThunk<F, &InvokeWithSelf<C, F, R, P, A...>>;
    ThunkTarget<F>::Note(f);
    o.matches = &MatchArgs<A...>;
    o.declared = DeclaredTypes<A...>();
    o.arity = Arity<A...>();
    o.fn = std::make_shared<F>(std::move(f));
    return o;
}

template <class C, class M, class R, class... A>
Overload MakeMemberOverload(M m, std::tuple<A...>*) {
    Overload o;
    o.invoke = &InvokeMember<C, M, R, A...>;
    o.direct = &DirectThunk<M, &InvokeMember<C, M, R, A...>>;
    ThunkTarget<M>::Note(m);
    o.matches = &MatchArgs<A...>;
    o.declared = DeclaredTypes<A...>();
    o.arity = Arity<A...>();
    o.fn = std::make_shared<M>(m);
    return o;
}

// An instance operation: a member function of C (or of a base), or a
// callable taking self first.
template <class C, class F>
Overload MakeMethod(F f) {
    using T = CallableTraits<F>;
    if constexpr (std::is_member_function_pointer_v<F>) {
        static_assert(std::is_base_of_v<typename T::Class, C>, "member function of another class");
        return MakeMemberOverload<C, F, typename T::Ret>(f, static_cast<typename T::Args*>(nullptr));
    } else {
        return MakeSelfOverload<C, F, typename T::Ret>(std::move(f), static_cast<typename T::Args*>(nullptr));
    }
}

// ---- registration (LuaBind.cpp) ----

// The function set behind a bound function value at `index`, or nullptr
// when the value is not one.
FunctionSet* FunctionSetOf(lua_State* L, int index);

ClassInfo* RegisterClass(LuaState& state, int namespaceTable, std::size_t id, std::type_index type,
                         std::string_view name, const std::vector<std::pair<std::size_t, void* (*)(void*)>>& bases);
void AddFunction(LuaState& state, int table, const void* owner, std::string_view name, bool method,
                 Overload overload);
void AddRawFunction(LuaState& state, int table, const void* owner, std::string_view name, lua_CFunction fn);
// Adds a getter and/or a setter to `cls` (static ones live on the class table).
void AddAccessor(LuaState& state, ClassInfo* cls, std::string_view name, bool isStatic, Overload* getter,
                 Overload* setter);
// Makes obj[key] and obj[key] = value reach `getter` (self, key) and
// `setter` (self, key, value) for keys that name no member of `cls`.
void AddIndexer(LuaState& state, ClassInfo* cls, Overload getter, Overload setter);
// Pushes the registry table `table` and the key, for a raw set by the caller.
lua_State* BeginSet(LuaState& state, int table, std::string_view name);
void EndSet(lua_State* L);
int NamespaceTable(LuaState& state, int parentTable, std::string_view dottedPath);
void ReleaseTable(LuaState& state, int table);
int ClassTable(const ClassInfo* cls);
int NewTableIn(LuaState& state, int table, std::string_view name);

template <class C, class B>
void* UpCast(void* p) {
    return static_cast<B*>(static_cast<C*>(p));
}

template <class T>
void SetValue(LuaState& state, int table, std::string_view name, const T& value) {
    lua_State* L = BeginSet(state, table, name);
    Stack<std::decay_t<T>>::Push(L, value);
    EndSet(L);
}

// `values`: any range of (name, value) pairs.
template <class Values>
void SetEnum(LuaState& state, int table, std::string_view name, const Values& values) {
    const int enumTable = NewTableIn(state, table, name);
    for (const auto& [key, value] : values) SetValue(state, enumTable, key, value);
    ReleaseTable(state, enumTable);
}

}  // namespace detail

template <class C>
class ClassBuilder {
public:
    ClassBuilder(LuaState& state, detail::ClassInfo* cls) : _state(&state), _cls(cls) {}

    // C.New(args...) and C(args...): a new object owned by Lua.
    template <class... A>
    ClassBuilder& Constructor() {
        detail::AddFunction(*_state, Table(), _cls, "New", false,
                            detail::MakeStatic([](A... args) { return std::make_shared<C>(std::move(args)...); }));
        return *this;
    }

    // A static operation: C.Name(args...).
    template <class F>
    ClassBuilder& Function(std::string_view name, F f) {
        detail::AddFunction(*_state, Table(), _cls, name, false, detail::MakeStatic(std::move(f)));
        return *this;
    }

    // An instance operation: obj:Name(args...).
    template <class F>
    ClassBuilder& Method(std::string_view name, F f) {
        detail::AddFunction(*_state, Table(), _cls, name, true, detail::MakeMethod<C>(std::move(f)));
        return *this;
    }

    // A hand-written function receiving the raw state (still guarded).
    ClassBuilder& Raw(std::string_view name, lua_CFunction f) {
        detail::AddRawFunction(*_state, Table(), _cls, name, f);
        return *this;
    }

    // A data member, read and write (read-only when T is const).
    template <class T, class B>
    ClassBuilder& Field(std::string_view name, T B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        auto get = detail::MakeMethod<C>([member](const C& self) -> std::remove_cv_t<T> { return self.*member; });
        if constexpr (std::is_const_v<T>) {
            detail::AddAccessor(*_state, _cls, name, false, &get, nullptr);
        } else {
            auto set = detail::MakeMethod<C>([member](C& self, T value) { self.*member = std::move(value); });
            detail::AddAccessor(*_state, _cls, name, false, &get, &set);
        }
        return *this;
    }
    template <class T, class B>
    ClassBuilder& ReadOnlyField(std::string_view name, T B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        auto get = detail::MakeMethod<C>([member](const C& self) -> std::remove_cv_t<T> { return self.*member; });
        detail::AddAccessor(*_state, _cls, name, false, &get, nullptr);
        return *this;
    }

    // A callback member scripts set and test: writing stores the function,
    // reading tells whether one is set (a stored function is never handed
    // back to a script).
    template <class T, class B>
    ClassBuilder& CallbackField(std::string_view name, T B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        auto get = detail::MakeMethod<C>([member](const C& self) { return static_cast<bool>(self.*member); });
        auto set = detail::MakeMethod<C>([member](C& self, T value) { self.*member = std::move(value); });
        detail::AddAccessor(*_state, _cls, name, false, &get, &set);
        return *this;
    }

    // A property: `getter` is a const member function or a callable taking
    // self; `setter` a member function or a callable taking (self, value).
    template <class G>
    ClassBuilder& Property(std::string_view name, G getter) {
        auto get = detail::MakeMethod<C>(std::move(getter));
        detail::AddAccessor(*_state, _cls, name, false, &get, nullptr);
        return *this;
    }
    template <class G, class S>
    ClassBuilder& Property(std::string_view name, G getter, S setter) {
        auto get = detail::MakeMethod<C>(std::move(getter));
        auto set = detail::MakeMethod<C>(std::move(setter));
        detail::AddAccessor(*_state, _cls, name, false, &get, &set);
        return *this;
    }

    // obj[key] and obj[key] = value for keys that name no member (a method,
    // field or property of the class wins): `getter` takes (self, key),
    // `setter` (self, key, value). Not inherited by derived classes.
    template <class G, class S>
    ClassBuilder& Indexer(G getter, S setter) {
        detail::AddIndexer(*_state, _cls, detail::MakeMethod<C>(std::move(getter)),
                           detail::MakeMethod<C>(std::move(setter)));
        return *this;
    }

    // A static variable, read and write (read-only when T is const).
    template <class T>
    ClassBuilder& StaticField(std::string_view name, T* variable) {
        auto get = detail::MakeStatic([variable]() -> std::remove_cv_t<T> { return *variable; });
        if constexpr (std::is_const_v<T>) {
            detail::AddAccessor(*_state, _cls, name, true, &get, nullptr);
        } else {
            auto set = detail::MakeStatic([variable](T value) { *variable = std::move(value); });
            detail::AddAccessor(*_state, _cls, name, true, &get, &set);
        }
        return *this;
    }
    template <class G>
    ClassBuilder& StaticProperty(std::string_view name, G getter) {
        auto get = detail::MakeStatic(std::move(getter));
        detail::AddAccessor(*_state, _cls, name, true, &get, nullptr);
        return *this;
    }
    template <class G, class S>
    ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        auto get = detail::MakeStatic(std::move(getter));
        auto set = detail::MakeStatic(std::move(setter));
        detail::AddAccessor(*_state, _cls, name, true, &get, &set);
        return *this;
    }

    // A value stored in the class table once.
    template <class T>
    ClassBuilder& Constant(std::string_view name, const T& value) {
        detail::SetValue(*_state, Table(), name, value);
        return *this;
    }

    // A table of named numbers inside the class table.
    template <class E>
    ClassBuilder& Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) {
        detail::SetEnum(*_state, Table(), name, values);
        return *this;
    }
    // The same from a table kept elsewhere (an array of (name, value) pairs).
    template <class E, std::size_t N>
    ClassBuilder& Enum(std::string_view name, const std::array<std::pair<const char*, E>, N>& values) {
        detail::SetEnum(*_state, Table(), name, values);
        return *this;
    }

private:
    int Table() const { return detail::ClassTable(_cls); }

    LuaState* _state;
    detail::ClassInfo* _cls;
};

// What a bound class offers, for tools that check bindings against a list
// of names (the script interface is only ever spelled in bind_<Class>.cpp,
// so a checker asks the state). Accessors have no value of their own in the
// class table, which is why a field whose value is nil is found only here.
enum class MemberKind {
    Function,        // a function of the class table, called without self
    Method,          // a function of the class table taking self
    StaticValue,     // a static field or property, or a constant or enum table
    InstanceValue,   // an instance field or property
};
struct BoundMember {
    std::string name;
    MemberKind kind;
};
// The members of the class whose class table is at stack index `index`, in
// no particular order; empty when that value is not a bound class table.
// Leaves the stack as it was.
std::vector<BoundMember> ListMembers(lua_State* L, int index);

// A namespace: a (nested) table of the global table.
class Namespace {
public:
    Namespace(LuaState& state, std::string_view dottedPath);
    ~Namespace();
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    Namespace Child(std::string_view dottedPath);

    template <class C, class... Bases>
    ClassBuilder<C> Class(std::string_view name) {
        static_assert((std::is_base_of_v<Bases, C> && ...));
        const std::vector<std::pair<std::size_t, void* (*)(void*)>> bases{
            {detail::ClassIdOf<Bases>(), &detail::UpCast<C, Bases>}...};
        detail::ClassInfo* cls =
            detail::RegisterClass(*_state, _table, detail::ClassIdOf<C>(), typeid(C), name, bases);
        return ClassBuilder<C>(*_state, cls);
    }

    template <class F>
    Namespace& Function(std::string_view name, F f) {
        detail::AddFunction(*_state, _table, this->Owner(), name, false, detail::MakeStatic(std::move(f)));
        return *this;
    }
    Namespace& Raw(std::string_view name, lua_CFunction f);

    template <class T>
    Namespace& Constant(std::string_view name, const T& value) {
        detail::SetValue(*_state, _table, name, value);
        return *this;
    }
    template <class E>
    Namespace& Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) {
        detail::SetEnum(*_state, _table, name, values);
        return *this;
    }
    // The same from a table kept elsewhere (an array of (name, value) pairs).
    template <class E, std::size_t N>
    Namespace& Enum(std::string_view name, const std::array<std::pair<const char*, E>, N>& values) {
        detail::SetEnum(*_state, _table, name, values);
        return *this;
    }

private:
    Namespace(LuaState& state, int table) : _state(&state), _table(table) {}
    const void* Owner() const;

    LuaState* _state;
    int _table;
};

}  // namespace citadel::lua
