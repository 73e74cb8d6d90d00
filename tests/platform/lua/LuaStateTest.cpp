/*
 * Exercises the C++ side of the Lua bridge: finding and calling script functions, counting
 * references, turning Lua errors into ScriptError, and loading scripts by name. The fixture
 * publishes a new loader for each test and disposes it afterwards, so bundles and search paths do
 * not carry over. Scripts come from strings, from an in-memory bundle or from a temporary folder.
 * Tests that dispose a state make one of their own, because the fixture's state has to last to the
 * end of the test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaCallback.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaValue.h"
#include "platform/lua/LuaFixture.h"
#include "support/TempDir.h"

namespace citadel::testing {
namespace {

// Serves scripts from memory, so loading by name can be tested without files.
class MapBundle : public lua::ScriptBundle {
public:
    explicit MapBundle(std::map<std::string, std::string> texts) : _texts(std::move(texts)) {}
    std::optional<std::string> ReadText(std::string_view name) override {
        // The map's default ordering compares std::string only, so the view has to be copied into
        // one for the lookup.
        auto it = _texts.find(std::string(name));
        // No value means the bundle lacks the script, which differs from a script whose text is
        // empty.
        if (it == _texts.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> _texts;
};

class LuaStateTest : public LuaTest {
protected:
    // The loader is declared further down but, as a member, it is already built when this body
    // runs.
    LuaStateTest() { lua::LuaFileLoader::Publish(loader); }
    ~LuaStateTest() override { loader->Dispose(); }
    std::shared_ptr<lua::LuaFileLoader> loader = std::make_shared<lua::LuaFileLoader>();
};

TEST_F(LuaStateTest, DottedNamesReachFunctionsInGlobalTables) {
    Run("TriggerManager = { AfterClickButton = function(a, b) last = tostring(a) .. '/' .. tostring(b) end }");
    lua::LuaRef fn = state.GetFunction("TriggerManager.AfterClickButton");
    ASSERT_TRUE(fn.IsFunction());
    // nullptr arrives in Lua as nil, hence the "nil" in the joined text.
    fn.Call(std::string("button"), nullptr);
    EXPECT_EQ(Eval<std::string>("last"), "button/nil");
    EXPECT_FALSE(state.GetFunction("TriggerManager.Missing"));
    EXPECT_FALSE(state.GetFunction("Nowhere.AfterClickButton"));
    EXPECT_TRUE(log.Contains("Lua function Nowhere.AfterClickButton not exists"));
    // The name exists but holds a table, and only a function gives a usable reference.
    EXPECT_FALSE(state.GetFunction("TriggerManager", false));
}

TEST_F(LuaStateTest, ReferencesAreCountedAndGivenBack) {
    Run("function f() return 1 end");
    {
        lua::LuaRef a = state.GetFunction("f");
        lua::LuaRef b = a;
        lua::LuaRef c = state.GetFunction("f");
        // Three handles but two references: b shares the one a holds, while the second lookup
        // behind c takes its own. a and c still compare equal because they refer to the same
        // function.
        EXPECT_EQ(state.ReferenceCount(), baseline + 2);
        EXPECT_TRUE(a == c);
        EXPECT_EQ(a.Call<int>(), 1);
    }
    EXPECT_EQ(state.ReferenceCount(), baseline);
}

TEST_F(LuaStateTest, ReferencesDoNothingOnceTheStateIsDisposed) {
    lua::LuaState other;
    other.OpenLibs();
    other.DoString("called = 0; function f() called = called + 1; return 5 end");
    lua::LuaRef fn = other.GetFunction("f");
    // Made while the state is alive, so it is the later call that has to cope with the disposed
    // state.
    auto callback = lua::ToCallback<>(fn);
    EXPECT_EQ(fn.Call<int>(), 5);
    other.Dispose();
    EXPECT_EQ(other.ReferenceCount(), 0u);
    EXPECT_FALSE(fn.IsAlive());
    // With the state gone the call gives the default value of its result type and raises nothing.
    EXPECT_EQ(fn.Call<int>(), 0);
    callback();  // no effect, no error
    // Were the chunk run, its error would come out as an exception and fail the test.
    other.DoString("error('never runs')");
    EXPECT_FALSE(other.GetFunction("f"));
}

TEST_F(LuaStateTest, AStateDisposedByItsOwnScriptClosesWhenTheCallReturns) {
    auto other = std::make_unique<lua::LuaState>();
    // Retire empties the owning pointer in the middle of the script, so the call below goes
    // through this plain one. It must not be used once that call has returned.
    lua::LuaState* raw = other.get();
    other->OpenLibs();
    lua::Namespace(*other, "").Function("Quit", [&other] { lua::LuaState::Retire(std::move(other)); });
    // The assignment after Quit still needs an open state, which is why closing has to wait for
    // the call to end.
    raw->DoString("Quit(); after = 'still running'");
    EXPECT_EQ(other, nullptr);
}

TEST_F(LuaStateTest, LuaErrorsComeBackAsScriptErrorsWithATraceback) {
    Run("function boom() error('kaboom') end");
    try {
        state.GetFunction("boom").Call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("test:1: kaboom"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("stack traceback"), std::string::npos);
    }
    EXPECT_EQ(ErrorOf("x = = 1"), "test:1: unexpected symbol near '='");
}

TEST_F(LuaStateTest, CallsLeaveTheStackAsTheyFoundItWhateverHappens) {
    Run("function boom() error('kaboom') end; function table_result() return {} end; function echo(s) return s end");
    lua_State* L = state.L();
    // A value already on the stack shows whether a call removes more than it pushed.
    lua_pushliteral(L, "caller's value");
    const int top = lua_gettop(L);
    EXPECT_THROW(state.GetFunction("boom").Call(1, std::string("a")), ScriptError);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_THROW(state.GetFunction("table_result").Call<int>(), ScriptError);  // the result does not convert
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(state.GetFunction("echo").Call<std::string>("back"), "back");
    EXPECT_EQ(state.GetFunction("echo").Call<std::string>(lua::LuaValue("value")), "value");
    EXPECT_EQ(lua_gettop(L), top);
    lua_pop(L, 1);
}

TEST_F(LuaStateTest, ScriptsLoadFromTheFirstRegisteredBundleByBaseName) {
    // Both bundles hold "config", and the one added first wins. Names are reduced to their last
    // part in lower case without the extension, so "logic.battle.Unit" asks for "unit" and
    // "Scripts/Main.LUA" for "main".
    loader->AddSearchBundle("Launch", std::make_shared<MapBundle>(std::map<std::string, std::string>{
                                          {"config", "return 'launch'"}, {"main", "ran = 'main'"}}));
    loader->AddSearchBundle("Game", std::make_shared<MapBundle>(std::map<std::string, std::string>{
                                        {"config", "return 'game'"}, {"unit", "return 'unit'"}}));
    Run("config = require 'config'; unit = require 'logic.battle.Unit'");
    EXPECT_EQ(Eval<std::string>("config"), "launch");
    EXPECT_EQ(Eval<std::string>("unit"), "unit");
    state.DoFile("Scripts/Main.LUA");
    EXPECT_EQ(Eval<std::string>("ran"), "main");
    EXPECT_EQ(lua::LuaFileLoader::BundleKey("logic/battle/Unit.lua"), "unit");
}

TEST_F(LuaStateTest, AMissingScriptIsAnErrorOfTheLoadingScript) {
    EXPECT_NE(ErrorOf("require 'absent'").find("module 'absent' not found"), std::string::npos);
    EXPECT_THROW(state.DoFile("Launch.lua"), ScriptError);
    EXPECT_EQ(Eval<bool>("loadfile('absent.lua') == nil"), true);
}

TEST_F(LuaStateTest, SearchPathsReadFilesButNeverOutsideTheirFolder) {
    TempDir dir;
    dir.Write("scripts/util/strings.lua", "return 'from disk'");
    dir.Write("secret.lua", "return 'outside'");
    loader->AddSearchPath(dir / "scripts");
    // The dot in a module name stands for a folder, so this reads util/strings.lua below the
    // search path.
    Run("s = require 'util.strings'");
    EXPECT_EQ(Eval<std::string>("s"), "from disk");
    // The file exists, so what is refused is the way out of the folder, first through ".." and
    // then by an absolute path.
    EXPECT_FALSE(loader->ReadFile("../secret.lua"));
    EXPECT_FALSE(loader->ReadFile(dir / "secret.lua"));
}

TEST_F(LuaStateTest, DisposingTheLoaderUnpublishesItAndDropsItsBundles) {
    loader->AddSearchBundle("Launch", std::make_shared<MapBundle>(std::map<std::string, std::string>{}));
    loader->AddSearchPath("/nowhere");
    loader->Dispose();
    EXPECT_EQ(lua::LuaFileLoader::Instance(), nullptr);
    EXPECT_TRUE(loader->SearchBundles().empty());
    EXPECT_TRUE(loader->SearchPaths().empty());
}

TEST_F(LuaStateTest, PrintWritesToTheEngineLog) {
    // Arguments are turned into text and joined with tabs, nil included.
    Run("print('hello', 1, nil, true)");
    EXPECT_TRUE(log.Contains("hello\t1\tnil\ttrue"));
}

}  // namespace
}  // namespace citadel::testing
