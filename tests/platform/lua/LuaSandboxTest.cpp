// The environment scripts run in: what they can reach and what they cannot,
// text-only chunks, recursion through C that must end in a Lua error rather
// than a crash, and the time budget and interrupts of ScriptWatch. Every
// script runs through the real bridge.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaFixture.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/ScriptWatch.h"
#include "support/TempDir.h"

namespace citadel::testing {
namespace {

// The bytecode of `source`, made by a bare state of the test's own.
std::string BytecodeOf(const std::string& source) {
    // The state gets no libraries, because compiling and dumping a chunk never run it.
    lua_State* L = luaL_newstate();
    std::string bytes;
    // Source that does not compile leaves the result empty, so a caller has to check for that
    // before it tests with the bytes.
    if (luaL_loadstring(L, source.c_str()) == 0) {
        // The dump comes in pieces, so the writer appends to the string that is passed through as
        // its user pointer.
        lua_dump(
            L,
            [](lua_State*, const void* p, std::size_t n, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
                // Zero tells lua_dump to go on; any other value would end the dump early.
                return 0;
            },
            &bytes);
    }
    lua_close(L);
    return bytes;
}

// Adds a way to hand a script raw bytes as a global, so that bytecode reaches it without being
// written as a Lua string literal.
class LuaSandboxTest : public LuaTest {
protected:
    // Runs `code` with the global `chunk` set to `bytes`.
    std::string ErrorWith(const std::string& bytes, const std::string& code) {
        // The length is passed along because bytecode holds zero bytes, at which a C string would
        // be cut off.
        lua_pushlstring(state.L(), bytes.data(), bytes.size());
        lua_setglobal(state.L(), "chunk");
        return ErrorOf(code);
    }
};

TEST_F(LuaSandboxTest, WhatCouldLeaveTheFrameworkIsNotThere) {
    // Each entry is a Lua expression, not just a global's name, so a second route to the same
    // function can be listed too: string.dump is also looked for through the metatable that
    // strings share.
    const std::vector<std::string> absent = {
        "io",
        "debug",
        "jit",
        "ffi",
        "dofile",  // LuaTest installs the loader's; a bare sandbox has none
        "package.loadlib",
        "package.cpath",
        "package.loaded.io",
        "package.loaded.debug",
        "package.loaded.jit",
        "package.loaded.ffi",
        "package.preload.ffi",
        "package.loaders[3]",
        "string.dump",
        "getmetatable('').__index.dump",
        "os.execute",
        "os.getenv",
        "os.remove",
        "os.rename",
        "os.tmpname",
        "os.exit",
        "os.setlocale",
    };
    lua::LuaState bare;
    bare.OpenLibs();
    for (const std::string& name : absent) {
        lua_State* L = bare.L();
        const std::string chunk = "return " + name + " == nil";
        // The name is pasted into a comparison, for example "return os.exit == nil". The parent
        // tables must exist, since indexing a nil parent is an error at the call below and not a
        // pass.
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << name;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << name << ": " << lua_tostring(L, -1);
        EXPECT_TRUE(lua_toboolean(L, -1)) << name << " is reachable";
        // One state serves the whole list, so each round takes its result off the stack again.
        lua_pop(L, 1);
    }
}

TEST_F(LuaSandboxTest, RequireCannotGiveBackWhatTheSandboxLeftOut) {
    // The full text "module 'ffi' not found" is compared, so an error of some other kind does not
    // count as a refusal.
    for (const char* module : {"ffi", "jit", "io", "debug", "jit.util", "bit32"}) {
        EXPECT_NE(ErrorOf(std::string("require '") + module + "'").find("module '" + std::string(module) +
                                                                          "' not found"),
                  std::string::npos)
            << module;
    }
    // Nothing of the machine's file system is searched.
    EXPECT_NE(ErrorOf("package.path = '/etc/?' require 'passwd'").find("not found"), std::string::npos);
    // A file that cannot be opened is raised as an error by dofile, while loadfile below answers
    // nil and lets the script go on.
    EXPECT_NE(ErrorOf("dofile('/etc/passwd')").find("cannot open"), std::string::npos);
    EXPECT_EQ(Eval<bool>("loadfile('/etc/passwd') == nil"), true);
}

TEST_F(LuaSandboxTest, WhatGameScriptsNeedIsThere) {
    // A failed assert raises an error in the script. Some values traced: 6 and 3 share only the
    // bit worth 2; the wrapped coroutine yields 1 + 1 = 2, then takes 5 as b and returns 10; the
    // reader function gives "return ", "5" and then nil, which ends the chunk, so it evaluates to
    // 5. The chunk run under setfenv writes x into env, and the global x stays nil.
    Run(R"(
        assert(type(os.time()) == "number" and type(os.clock()) == "number")
        assert(os.date("!%Y", 0) == "1970" and os.difftime(10, 4) == 6)
        assert(bit.band(6, 3) == 2 and math.floor(2.5) == 2 and table.concat({1, 2}, ",") == "1,2")
        assert(("a,b"):gsub(",", ";") == "a;b" and string.format("%03d", 7) == "007")
        local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
        assert(co(1) == 2 and co(5) == 10)
        assert(select(2, coroutine.resume(coroutine.create(function() return 3 end))) == 3)
        local sorted = {3, 1, 2} table.sort(sorted, function(a, b) return a > b end) assert(sorted[1] == 3)
        assert(require("cjson").encode({1}) == "[1]")
        assert(loadstring("return 1 + 1")() == 2 and load("return ...")(4) == 4)
        local parts = {"return ", "5"} local i = 0
        assert(load(function() i = i + 1 return parts[i] end)() == 5)
        local env = {} setfenv(loadstring("x = 1"), env)() assert(env.x == 1 and x == nil)
        assert(type(collectgarbage("count")) == "number")
        collectgarbage() collectgarbage("step")
        assert(type(newproxy) == "function" and type(getfenv(1)) == "table")
    )");
}

TEST_F(LuaSandboxTest, GuardedLibraryFunctionsReportArgumentErrorsAtTheScriptsLineUnderTheirOwnNames) {
    // Each pair is a call with a wrong argument and the start of the message it must give: chunk
    // name and line of the script, then the argument's number and the function's plain name.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"local x = string.gsub('x', 'x', true)", "test:1: bad argument #3 to 'gsub'"},
        {"local x = string.format('%d', 'x')", "test:1: bad argument #2 to 'format'"},
        {"table.sort({1, 2}, 3)", "test:1: bad argument #2 to 'sort'"},
        {"local x = os.time(1)", "test:1: bad argument #1 to 'time'"},
        {"local x = require(nil)", "test:1: bad argument #1 to 'require'"},
        {"local x = coroutine.resume(1)", "test:1: bad argument #1 to 'resume' (coroutine expected)"},
    };
    // rfind with position 0 can match only at the very start, so this is a prefix test and
    // whatever follows the expected text is not compared.
    for (const auto& [call, error] : calls) EXPECT_EQ(ErrorOf(call).rfind(error, 0), 0u) << ErrorOf(call);
    // module makes the new table the environment of the chunk that calls it. Without
    // package.seeall, the assert and getfenv after it would no longer be found.
    Run("module('guarded', package.seeall) assert(_NAME == 'guarded' and getfenv(1) == guarded)");
}

TEST_F(LuaSandboxTest, TheFrameworksFunctionsKeepTheirEnvironmentAndTheCollectorKeepsRunning) {
    EXPECT_NE(ErrorOf("setfenv(print, {})").find("environment of a C function cannot be changed"),
              std::string::npos);
    // These options would stop or slow the collector for the whole state. Plain collection, "step"
    // and "count" stay open to scripts, as the test of what game scripts need shows.
    for (const char* option : {"stop", "setpause", "setstepmul"})
        EXPECT_NE(ErrorOf(std::string("collectgarbage('") + option + "', 1000)").find("not available to scripts"),
                  std::string::npos)
            << option;
}

TEST_F(LuaSandboxTest, BytecodeIsRefusedByEveryWayOfLoadingAChunk) {
    const std::string bytecode = BytecodeOf("return 42");
    // An empty string would load as a valid empty chunk, so the checks below would not be testing
    // bytecode at all.
    ASSERT_FALSE(bytecode.empty());
    std::string mangled = bytecode;
    // Bytes 5, 8, 11 and so on are overwritten while the first five stay. The copy therefore still
    // begins like bytecode but has a broken body, and it must be refused with the same message as
    // the intact one.
    for (std::size_t i = 5; i < mangled.size(); i += 3) mangled[i] = '\xff';
    // load and loadstring return nil and a message when they fail; the assert turns that into a
    // raised error that ErrorOf can see. The reader function hands over the chunk once and then
    // returns nil to end it. The last two put a UTF-8 byte order mark (239, 187, 191) or a "#!"
    // line in front, which must not hide the bytecode behind it.
    const std::vector<std::string> ways = {
        "return assert(loadstring(chunk))",
        "return assert(load(chunk))",
        "return assert(load(chunk, 'named', 'b'))",
        "local done return assert(load(function() if not done then done = true return chunk end end))",
        "return assert(load('\\239\\187\\191' .. chunk))",
        "return assert(load('#!script\\n' .. chunk))",
    };
    for (const std::string& bytes : {bytecode, mangled}) {
        for (const std::string& way : ways)
            EXPECT_NE(ErrorWith(bytes, way).find("bytecode chunks are refused"), std::string::npos) << way;
    }
}

TEST_F(LuaSandboxTest, TheScriptLoaderRefusesBytecodeFiles) {
    TempDir dir;
    dir.Write("compiled.lua", BytecodeOf("return 42"));
    auto loader = std::make_shared<lua::LuaFileLoader>();
    // Joining an empty name gives the temporary folder itself.
    loader->AddSearchPath(dir / "");
    lua::LuaFileLoader::Publish(loader);
    // loadfile reports failure through its return values, so it needs the assert; the other two
    // raise by themselves.
    for (const char* way : {"require 'compiled'", "dofile 'compiled.lua'", "assert(loadfile 'compiled.lua')"})
        EXPECT_NE(ErrorOf(way).find("bytecode chunks are refused"), std::string::npos) << way;
    // The entry points called from C++ refuse bytecode as well, and there the refusal arrives as
    // an exception.
    EXPECT_THROW(state.DoFile("compiled.lua"), ScriptError);
    EXPECT_THROW(state.DoString(BytecodeOf("return 1")), ScriptError);
    // The published loader is shared through a static, so it is taken back here and later tests do
    // not find it.
    lua::LuaFileLoader::Publish(nullptr);
}

// Each recursion goes through a C function that calls back into Lua; without
// a limit the C stack runs out and the process dies.
struct Recursion {
    // Becomes part of the test's name, with characters that a test name cannot hold replaced.
    const char* name;
    const char* code;
};

// In "local t t = ..." the variable is declared first, so the function inside refers to the local;
// in a single "local t = ..." it would refer to a global t, which is nil. The parentheses in
// "return (f())" keep it from being a tail call, which would reuse the Lua frame instead of
// stacking another. The coroutine.resume form raises the caught error again at level 0, so the
// message climbs through the levels without a position being added at each.
const Recursion kRecursions[] = {
    {"gsub with a function", "local function f() return (string.gsub('x', 'x', f)) end f()"},
    {"gsub with an __index table",
     "local t t = setmetatable({}, {__index = function() return (string.gsub('x', 'x', t)) end}) "
     "string.gsub('x', 'x', t)"},
    {"sort comparator", "local function c(a, b) table.sort({3, 2, 1}, c) return a < b end table.sort({3, 2, 1}, c)"},
    {"print of a __tostring that prints",
     "local o = setmetatable({}, {__tostring = function(s) print(s) return '' end}) print(o)"},
    {"format of a __tostring that formats",
     "local o = setmetatable({}, {__tostring = function(s) return (string.format('%s', s)) end}) "
     "string.format('%s', o)"},
    {"tostring chain", "local o = setmetatable({}, {__tostring = function(s) return (tostring(s)) end}) tostring(o)"},
    {"__index chain", "local t = setmetatable({}, {__index = function(t, k) return t[k] end}) local x = t.a"},
    {"__call chain", "local o o = setmetatable({}, {__call = function(s) return (s()) end}) o()"},
    {"os.time of an __index table",
     "local t t = setmetatable({}, {__index = function() return (os.time(t)) end}) os.time(t)"},
    {"coroutine.wrap inside itself", "local function f() return (coroutine.wrap(f)()) end f()"},
    {"coroutine.resume inside itself",
     "local function f() local ok, e = coroutine.resume(coroutine.create(f)) error(e, 0) end f()"},
    {"require through preload",
     "setmetatable(package.preload, {__index = function(_, n) return function() return (require(n .. 'x')) end end}) "
     "require 'a'"},
    {"load with a loading reader", "local function r() assert(load(r)) end assert(load(r))"},
    {"a class constructor of the script's own", "T.Probe.New = function() return (T.Probe()) end T.Probe()"},
    {"a framework function calling back", "local function f() T.CallBack(f) end f()"},
};

// An empty type that gives the bridge a class to bind; one of the forms replaces its constructor
// with a Lua function that constructs it again.
struct Probe {};

class LuaRecursionTest : public LuaTest, public ::testing::WithParamInterface<Recursion> {};

TEST_P(LuaRecursionTest, EndsInALuaErrorNotACrash) {
    // Bound for each form, though just the last two use it. CallBack goes from Lua to C++ and
    // straight back into Lua, as a framework function that takes a callback does.
    lua::Namespace(state, "T")
        .Function("CallBack", [](const lua::LuaRef& fn) { fn.Call(); })
        .Class<Probe>("Probe")
        .Constructor<>();
    const std::string error = ErrorOf(GetParam().code);
    // Matches both Lua's own "stack overflow" and "C stack overflow", since either limit may be
    // reached first, depending on the form.
    EXPECT_NE(error.find("stack overflow"), std::string::npos) << GetParam().code;
    // Only the C stack message has to begin with the script's position.
    if (error.find("C stack overflow") != std::string::npos) {
        EXPECT_EQ(error.rfind("test:1:", 0), 0u) << "the error is placed in the script: " << error;
    }
    // Running out of stack must unwind fully, so that the same state can take another call.
    EXPECT_EQ(Eval<int>("1 + 1"), 2) << "the state is still usable";
}

// Test names may hold only letters, digits and underscores, so "sort comparator" becomes
// "sort_comparator". Two forms whose names differ only in replaced characters would clash.
INSTANTIATE_TEST_SUITE_P(Forms, LuaRecursionTest, ::testing::ValuesIn(kRecursions), [](const ::testing::TestParamInfo<Recursion>& form) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // have.
    for (const char* c = form.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Every reading of the time moves it on by a second, so a script that loops
// passes a 10-second budget after a few checks.
class TickingClock final : public engine::Clock {
public:
    // The first reading is one second, the second two, and so on, so the tests reach a time limit
    // by counting readings and not by waiting.
    TimePoint Now() const override { return TimePoint(_now += std::chrono::seconds(1)); }

private:
    // Mutable because Now is const in the interface, yet each reading has to move the time on.
    mutable Duration _now{};
};

class ScriptWatchTest : public LuaTest {
protected:
    ScriptWatchTest() {
        // Lets a script ask for an interrupt from inside its own running call, so the test needs
        // no second thread.
        lua::Namespace(state, "T").Function("Interrupt", [] { lua::ScriptWatch::RequestInterrupt(); });
    }
    // Has no effect until a test puts it in place with a ScopedClock; the interrupt test leaves it
    // out.
    TickingClock clock;
};

TEST_F(ScriptWatchTest, ALoopPastTheBudgetEndsInAnErrorThatNamesTheFunction) {
    const engine::ScopedClock ticking(clock);
    struct Loop {
        const char* code;
        const char* where;  // the function as Lua can name it
    };
    // The forms cover a plain function, one called through pcall, one inside a coroutine, one
    // inside an error handler, and the main chunk. Called by pcall, Spin has no name at its call
    // site, so Lua describes it by where it was defined, as function <test:1>.
    const Loop loops[] = {
        {"local function Spin() while true do end end Spin()", "in function 'Spin'"},
        // Catching the error does not keep the loop alive.
        {"local function Spin() while true do end end while true do pcall(Spin) end", "in function <test:1>"},
        {"local function Spin() repeat until false end coroutine.wrap(function() Spin() end)()", "in function 'Spin'"},
        {"local function Spin() while true do end end xpcall(function() error('x') end, function() Spin() end) Spin()",
         "in function 'Spin'"},
        {"while true do end", "in main chunk"},
    };
    // All the loops run in one state, so each also shows that the one before left nothing behind.
    for (const Loop& loop : loops) {
        const std::string message = ErrorOf(loop.code);
        EXPECT_NE(message.find(std::string("the script ran longer than its time budget of 10 s, ") + loop.where),
                  std::string::npos)
            << loop.code << "\n" << message;
        EXPECT_EQ(Eval<int>("1 + 1"), 2) << "the next call runs normally";
    }
}

TEST_F(ScriptWatchTest, TheBudgetIsAProcessSettingAndEachOutermostCallGetsAllOfIt) {
    const engine::ScopedClock ticking(clock);
    // An hour appears as 3600 s in the message below. With the ticking clock it passes in about
    // 3600 readings, not in real time.
    lua::ScriptWatch::SetTimeBudget(std::chrono::hours(1));
    // Each call into the state starts a new budget, however many came before.
    for (int i = 0; i < 100; ++i) Run("local n = 0 for i = 1, 20000 do n = n + i end");
    EXPECT_NE(ErrorOf("while true do end").find("time budget of 3600 s, in main chunk"), std::string::npos);
    // The setting outlives this test, so the default is put back. The check above is an EXPECT,
    // which lets the test get here even when it fails.
    lua::ScriptWatch::SetTimeBudget(lua::ScriptWatch::kDefaultTimeBudget);
}

TEST_F(ScriptWatchTest, AnInterruptStopsTheRunningCallButNotTheNextOne) {
    // The message names Loop, so the request is noticed at a later check inside the loop and not
    // at the call that made it.
    EXPECT_NE(ErrorOf("T.Interrupt() local function Loop() while true do end end Loop()")
                  .find("the script was interrupted, in function 'Loop'"),
              std::string::npos);
    // A request left standing would stop this loop, which is long enough to be checked while it
    // runs.
    Run("local n = 0 for i = 1, 100000 do n = n + i end");
}

}  // namespace
}  // namespace citadel::testing
