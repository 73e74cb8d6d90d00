// The framework's Lua client: creates, starts and disposes the main script
// state at the moments the launch sequence chooses, and lets framework code
// call global script functions by name.
//
// Teardown. Every disposal reaches the scripts' "DisposeGame" exactly once,
// before the client is unpublished (DisposeLuaClient calls it first; a client
// destroyed any other way calls it from Destroy), then "OnLuaDispose", then
// the state and the loader are disposed and every script bundle reference the
// loader took is released. Main thread only.
#pragma once

#include <string_view>

#include "platform/lua/LuaClient.h"
#include "platform/lua/LuaValue.h"

namespace GameFramework {

class LuaClientExtend : public citadel::lua::LuaClient {
public:
    using Value = citadel::lua::LuaValue;

    // Creates the client on a new hidden, never-saved object "LuaClientExtend"
    // kept across scene loads, when none is published. The published file
    // loader (LuaFileUtilsExtend::Init) must exist.
    static void CreateLuaClient();
    // Disposes the published client and its object; nothing without one.
    static void DisposeLuaClient();
    // The published client when it is one of these.
    static LuaClientExtend* Instance();

    // Runs `luaFile` in the main state and calls its global `luaFun` with no
    // arguments. Throws ScriptError when the file is missing or fails, or the
    // function is missing (logged by the bridge) or fails.
    void StartMain(std::string_view luaFile, std::string_view luaFun);

    // Calls the global, possibly dotted, function `funcName` with nine values
    // (empty ones arrive as nil). Nothing happens without a published client
    // or when the function is missing (logged); a script error is logged.
    static void CallLuaFunction(std::string_view funcName, Value p1 = {}, Value p2 = {}, Value p3 = {},
                                Value p4 = {}, Value p5 = {}, Value p6 = {}, Value p7 = {}, Value p8 = {},
                                Value p9 = {});

    void Destroy() override;

    std::string TypeName() const override { return "LuaClientExtend"; }

protected:
    std::shared_ptr<citadel::lua::LuaFileLoader> InitLoader() override;
    void OpenLibs() override;
    void OnLoadFinished() override;

private:
    // "DisposeGame", once per client.
    void CallDisposeGame();

    bool _disposeGameCalled = false;
};

}  // namespace GameFramework
