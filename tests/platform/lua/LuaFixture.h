// A fresh engine and script state per test. The fixture checks at the end
// that the test gave back every reference it took into the state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/lua/LuaJson.h"
#include "platform/lua/LuaState.h"
#include "support/LogCapture.h"

namespace citadel::testing {

class LuaTest : public ::testing::Test {
protected:
    LuaTest() {
        engine::ResetEngine();
        state.OpenLibs();
        state.InstallLoader();
        lua::OpenJson(state);
        baseline = state.ReferenceCount();
    }
    ~LuaTest() override {
        EXPECT_EQ(state.ReferenceCount(), baseline) << "a reference into the state was not released";
        state.Dispose();
        engine::ResetEngine();
    }

    void Run(const std::string& code) { state.DoString(code, "=test"); }

    // The message of the error `code` raises ("" when it raises none).
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const ScriptError& e) {
            std::string message = e.what();
            return message.substr(0, message.find("\nstack traceback:"));
        }
        return "";
    }

    // The value of a Lua expression.
    template <class T>
    T Eval(const std::string& expression) {
        lua_State* L = state.L();
        const std::string chunk = "return " + expression;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            ADD_FAILURE() << message;
            return T{};
        }
        T value = lua::Stack<T>::Get(L, -1);
        lua_pop(L, 1);
        return value;
    }

    LogCapture log;
    lua::LuaState state;
    std::size_t baseline = 0;
};

}  // namespace citadel::testing
