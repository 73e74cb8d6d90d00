// Fixed folder settings of the scripting bridge, computed once when first
// read. With LuaFileUtilsExtend installed, scripts come only from the folders
// and bundles registered with it; these name the bridge's own default folder,
// its platform folder name and its remote-debugger folder. The socket library
// and the remote debugger are never opened.
#pragma once

#include <string>

class LuaConst {
public:
    // application data path + "/Res/Lua"
    static const std::string& luaDir();
    // the same folder with a trailing "/"
    static const std::string& bridgeLuaDir();
    // "Android"
    static const std::string& osDir();
    // persistent data path + "/" + osDir + "/Lua"
    static const std::string& luaResDir();
    // luaResDir + "/mobdebug/"
    static const std::string& zbsDir();

    static constexpr bool openLuaSocket = false;
    static constexpr bool openLuaDebugger = false;
};
