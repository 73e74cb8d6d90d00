/*
 * Creates, starts and tears down the published Lua client and lets framework code call script
 * functions without holding it. CreateLuaClient puts the component on an object of its own, and
 * StartMain then runs a file and calls its entry function. Both ways of teardown, DisposeLuaClient
 * and Destroy, meet in CallDisposeGame, whose flag keeps the script hook to one call per client.
 */
#include "core/LuaClientExtend.h"

#include "diagnostics/Logger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ScriptError.h"
#include "platform/lua/LuaJson.h"

namespace GameFramework {

using citadel::engine::GameObject;
using citadel::engine::ObjectFlags;
using citadel::engine::Object;

void LuaClientExtend::CreateLuaClient() {
    // A published client of any type stops creation here, which is why LuaHost checks Instance()
    // afterwards.
    if (citadel::lua::LuaClient::Instance()) return;
    GameObject* object = GameObject::Create("LuaClientExtend");
    Object::KeepAcrossLoads(object);
    object->SetObjectFlags(ObjectFlags::UnlistedUnsaved);
    object->AddComponent<LuaClientExtend>();
}

void LuaClientExtend::DisposeLuaClient() {
    citadel::lua::LuaClient* client = citadel::lua::LuaClient::Instance();
    if (!client) return;
    // The scripts' teardown hook runs while the client is still published.
    if (auto* extend = dynamic_cast<LuaClientExtend*>(client)) extend->CallDisposeGame();
    // Holds a shared reference so that the client outlives Unpublish and its pointer can still be
    // passed to DestroyNow.
    const auto keep = client->weak_from_this().lock();
    GameObject* object = client->gameObject();
    client->Unpublish();
    Object::DestroyNow(client);
    Object::DestroyNow(object);
}

LuaClientExtend* LuaClientExtend::Instance() {
    return dynamic_cast<LuaClientExtend*>(citadel::lua::LuaClient::Instance());
}

// Exceptions leave this method on purpose: in the LaunchLua stage they reach _RunStages, which
// records the failed start-up.
void LuaClientExtend::StartMain(std::string_view luaFile, std::string_view luaFun) {
    citadel::lua::LuaState* state = luaState();
    if (!state) throw citadel::ScriptError("the Lua client has no state");
    state->DoFile(luaFile);
    // Looked up after DoFile, since running the file is what can define the global.
    citadel::lua::LuaRef fn = state->GetFunction(luaFun);
    if (!fn) throw citadel::ScriptError("Lua function " + std::string(luaFun) + " not exists");
    fn.Call();
}

void LuaClientExtend::CallLuaFunction(std::string_view funcName, Value p1, Value p2, Value p3, Value p4, Value p5,
                                      Value p6, Value p7, Value p8, Value p9) {
    citadel::lua::LuaClient* client = citadel::lua::LuaClient::Instance();
    if (!client) return;
    try {
        client->CallFunction(funcName, true, p1, p2, p3, p4, p5, p6, p7, p8, p9);
    } catch (const std::exception& e) {
        Logger::LogError(std::string(funcName) + ": " + e.what());
    }
}

void LuaClientExtend::CallDisposeGame() {
    if (_disposeGameCalled || !luaState()) return;
    // Set before the call, so a hook that throws or leads back into disposal is not called a
    // second time.
    _disposeGameCalled = true;
    try {
        CallFunction("DisposeGame", true);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("DisposeGame: ") + e.what());
    }
}

void LuaClientExtend::Destroy() {
    CallDisposeGame();
    citadel::lua::LuaClient::Destroy();  // looper, "OnLuaDispose", state, loader
}

std::shared_ptr<citadel::lua::LuaFileLoader> LuaClientExtend::InitLoader() {
    auto loader = citadel::lua::LuaFileLoader::Shared();
    if (!loader) throw citadel::ScriptError("no Lua file loader is published");
    return loader;
}

void LuaClientExtend::OpenLibs() {
    citadel::lua::LuaClient::OpenLibs();
    citadel::lua::OpenJson(*luaState());
}

void LuaClientExtend::OnLoadFinished() {
    citadel::lua::LuaClient::OnLoadFinished();
    Logger::Log("OnLoadFinished");
}

}  // namespace GameFramework
