/*
 * Joins the application's folders with fixed parts, keeping each result in a function-local
 * static, so a folder that changes after the first call is not picked up.
 */
#include "core/LuaConst.h"

#include "platform/engine/Application.h"

using citadel::engine::Application;

const std::string& LuaConst::luaDir() {
    static const std::string value = Application::dataFolder() + "/Res/Lua";
    return value;
}

const std::string& LuaConst::bridgeLuaDir() {
    static const std::string value = luaDir() + "/";
    return value;
}

const std::string& LuaConst::osDir() {
    static const std::string value = "Android";
    return value;
}

const std::string& LuaConst::luaResDir() {
    static const std::string value = Application::persistentFolder() + "/" + osDir() + "/Lua";
    return value;
}

// With "/data/app" as the persistent folder, this gives "/data/app/Android/Lua/mobdebug/".
const std::string& LuaConst::zbsDir() {
    static const std::string value = luaResDir() + "/mobdebug/";
    return value;
}
