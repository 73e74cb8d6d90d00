// Calls across the bridge through the binder beside the same call written
// with the raw Lua C API. Each binder benchmark also times both forms
// back to back and reports their ratio (binder time / raw time) as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaState.h"

namespace {

using citadel::lua::LuaRef;
using citadel::lua::LuaState;

// Measures calls between C++ and Lua in both directions, plus method calls on an object, through
// the binder and through the raw API. All benchmarks share one Fixture, whose constructor
// registers the C++ functions, runs the script that defines the Lua loops and then takes
// references to them, in that order. The loops come in pairs that differ only in the function or
// object they call, so comparing a pair isolates the cost of the binding.
constexpr int kLoop = 1000;  // calls per Lua-side loop

struct Counter {
    double total = 0;
    double Add(double v) { return total += v; }
};

double AddNumbers(double a, double b) { return a + b; }

int RawAdd(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

int RawCounterAdd(lua_State* L) {
    // The userdata holds a pointer to the counter, not the counter itself, hence the double
    // dereference. luaL_checkudata raises a Lua error if the argument has another metatable.
    auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
    lua_pushnumber(L, counter->Add(luaL_checknumber(L, 2)));
    return 1;
}

struct Fixture {
    // Declared first so that it is destroyed last, after the LuaRef members that refer into it.
    LuaState state;
    Counter counter;
    LuaRef add;
    LuaRef boundLoop;
    LuaRef rawLoop;
    LuaRef boundMethodLoop;
    LuaRef rawMethodLoop;
    int addRef = LUA_NOREF;

    Fixture() {
        state.OpenLibs();
        citadel::lua::Namespace(state, "").Function("AddNumbers", &AddNumbers).Class<Counter>("Counter").Method(
            "Add", &Counter::Add);
        lua_State* L = state.L();
        lua_pushcfunction(L, &RawAdd);
        lua_setglobal(L, "RawAdd");
        // Builds the metatable by hand: c:Add finds the function through the __index table.
        // luaL_newmetatable also stores it in the registry under its name, so popping it leaves it
        // available for the userdata made next.
        luaL_newmetatable(L, "RawCounter");
        lua_newtable(L);
        lua_pushcfunction(L, &RawCounterAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &counter;
        luaL_getmetatable(L, "RawCounter");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawCounter");
        citadel::lua::Stack<Counter*>::Push(L, &counter);
        lua_setglobal(L, "boundCounter");
        // boundLoop and rawLoop look their function up as a global on each turn, while the method
        // loops hold the object in a local. For n = 1000 the first two both return 501500.
        state.DoString(R"(
            function add(a, b) return a + b end
            function boundLoop(n) local s = 0 for i = 1, n do s = s + AddNumbers(i, 1) end return s end
            function rawLoop(n) local s = 0 for i = 1, n do s = s + RawAdd(i, 1) end return s end
            function boundMethodLoop(n) local c = boundCounter for i = 1, n do c:Add(1) end end
            function rawMethodLoop(n) local c = rawCounter for i = 1, n do c:Add(1) end end
        )");
        add = state.GetFunction("add");
        boundLoop = state.GetFunction("boundLoop");
        rawLoop = state.GetFunction("rawLoop");
        boundMethodLoop = state.GetFunction("boundMethodLoop");
        rawMethodLoop = state.GetFunction("rawMethodLoop");
        lua_getglobal(L, "add");
        // Takes the function off the stack and gives an integer key, which RawCallIntoLua uses to
        // fetch it without a lookup by name.
        addRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    double RawCallIntoLua(double a, double b) const {
        lua_State* L = state.L();
        lua_rawgeti(L, LUA_REGISTRYINDEX, addRef);
        lua_pushnumber(L, a);
        lua_pushnumber(L, b);
        // A failed call leaves one error message where the result would be, so both paths pop one
        // value and keep the stack level.
        if (lua_pcall(L, 2, 1, 0) != 0) {
            lua_pop(L, 1);
            return 0;
        }
        const double r = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return r;
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

double Seconds(const std::function<void()>& work, int times) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of several rounds of each form, alternating, so both see the same machine.
double Ratio(const std::function<void()>& ours, const std::function<void()>& raw, int times) {
    double bestOurs = 1e30;
    double bestRaw = 1e30;
    // Taking the minimum of 31 rounds discards those slowed by other work on the machine. The
    // std::function overhead falls on both sides alike.
    for (int round = 0; round < 31; ++round) {
        bestOurs = std::min(bestOurs, Seconds(ours, times));
        bestRaw = std::min(bestRaw, Seconds(raw, times));
    }
    return bestOurs / bestRaw;
}

void BM_CallIntoLua_Binder(benchmark::State& st) {
    Fixture& f = Shared();
    double x = 0;
    // Feeding x back in makes each call depend on the last: 0, 1, 3, 7 and so on.
    for (auto _ : st) benchmark::DoNotOptimize(x += f.add.Call<double>(x, 1.0));
    st.counters["ratio"] = Ratio([&] { benchmark::DoNotOptimize(f.add.Call<double>(1.0, 2.0)); },
                                 [&] { benchmark::DoNotOptimize(f.RawCallIntoLua(1.0, 2.0)); }, 50000);
}
BENCHMARK(BM_CallIntoLua_Binder);

void BM_CallIntoLua_RawApi(benchmark::State& st) {
    Fixture& f = Shared();
    double x = 0;
    for (auto _ : st) benchmark::DoNotOptimize(x += f.RawCallIntoLua(x, 1.0));
}
BENCHMARK(BM_CallIntoLua_RawApi);

void BM_CallFromLua_Binder(benchmark::State& st) {
    Fixture& f = Shared();
    for (auto _ : st) benchmark::DoNotOptimize(f.boundLoop.Call<double>(kLoop));
    st.SetItemsProcessed(st.iterations() * kLoop);
    // 50 runs of 1000 inner calls make 50 000 crossings per round, as many as the direct calls
    // above. Ratio runs after the loop, so it stays out of the benchmark's own time.
    st.counters["ratio"] = Ratio([&] { f.boundLoop.Call<double>(kLoop); }, [&] { f.rawLoop.Call<double>(kLoop); }, 50);
}
BENCHMARK(BM_CallFromLua_Binder);

void BM_CallFromLua_RawApi(benchmark::State& st) {
    Fixture& f = Shared();
    // The outer call still goes through the binder, but just once per 1000 raw calls, so it hardly
    // shows in the time per item.
    for (auto _ : st) benchmark::DoNotOptimize(f.rawLoop.Call<double>(kLoop));
    st.SetItemsProcessed(st.iterations() * kLoop);
}
BENCHMARK(BM_CallFromLua_RawApi);

void BM_MethodFromLua_Binder(benchmark::State& st) {
    Fixture& f = Shared();
    // The loop returns nothing, so no result type is given; the work shows in the shared counter,
    // which grows by 1000 a pass.
    for (auto _ : st) f.boundMethodLoop.Call(kLoop);
    st.SetItemsProcessed(st.iterations() * kLoop);
    st.counters["ratio"] = Ratio([&] { f.boundMethodLoop.Call(kLoop); }, [&] { f.rawMethodLoop.Call(kLoop); }, 50);
}
BENCHMARK(BM_MethodFromLua_Binder);

void BM_MethodFromLua_RawApi(benchmark::State& st) {
    Fixture& f = Shared();
    for (auto _ : st) f.rawMethodLoop.Call(kLoop);
    st.SetItemsProcessed(st.iterations() * kLoop);
}
BENCHMARK(BM_MethodFromLua_RawApi);

}  // namespace
