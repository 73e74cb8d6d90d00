// The Lua host joins the client: at the launch sequence's LuaEngine stage it
// creates the script file loader, adds the launch script folder "Lua/Launch"
// and creates the Lua client; at the LaunchLua stage it runs "Launch.lua" and
// calls its global "GameStart"; when the application quits it disposes the
// client. It also hands the configuration the scripts' log switch and
// registers every script binding the client is built with.
#pragma once

#include <string_view>

namespace GameFramework {

class LuaHost {
public:
    static constexpr std::string_view kLaunchFolder = "Lua/Launch";
    static constexpr std::string_view kLaunchFile = "Launch.lua";
    static constexpr std::string_view kLaunchFunction = "GameStart";

    // Registers the steps above and the bindings; calling again changes nothing.
    static void Join();

    // The two start-up steps (InitLuaEngine and LaunchLua of the launch
    // sequence). Both throw ScriptError on failure, which stops start-up.
    static void InitLuaEngine();
    static void LaunchLua();
};

// Adds every framework folder's script bindings to the list each new Lua
// state receives (LuaHostBindings.cpp).
void RegisterScriptBindings();

}  // namespace GameFramework
