/*
 * Brings up and takes down the main script state as a component. Awake() publishes the client
 * first, so that later steps can already reach Instance(), then runs the virtual creation steps,
 * which build on one another. Destroy() goes through the script hook, the looper, the state and
 * the loader in that order. The disposed LuaState object stays in _state until the destructor
 * retires it, so CallFunction() and luaState() test for a disposed state as well as a missing one.
 */
#include "platform/lua/LuaClient.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaBindings.h"

namespace citadel::lua {
namespace {
LuaClient*& Published() {
    static LuaClient* client = nullptr;
    return client;
}
}  // namespace

LuaClient::~LuaClient() {
    if (Published() == this) Published() = nullptr;
    LuaState::Retire(std::move(_state));
}

LuaClient* LuaClient::Instance() { return Published(); }

void LuaClient::Awake() {
    Published() = this;
    try {
        _loader = InitLoader();
        _state = std::make_unique<LuaState>();
        OpenLibs();
        // The bindings start from an empty stack, whatever opening the libraries left on it.
        lua_settop(_state->L(), 0);
        Bind();
        OnLoadFinished();
    } catch (...) {
        // A half-made client is never left published: the failure propagates
        // (the engine logs it) and Instance() stays null.
        Destroy();
        // Destroy() is virtual, so an override might not unpublish; a second call does nothing.
        Unpublish();
        throw;
    }
}

std::shared_ptr<LuaFileLoader> LuaClient::InitLoader() {
    if (auto loader = LuaFileLoader::Shared()) return loader;
    auto loader = std::make_shared<LuaFileLoader>();
    LuaFileLoader::Publish(loader);
    return loader;
}

void LuaClient::OpenLibs() {
    _state->OpenLibs();
    _state->InstallLoader();
}

void LuaClient::Bind() { LuaBindings::BindAll(*_state); }

void LuaClient::OnLoadFinished() {
    _state->Start();
    StartLooper();
}

void LuaClient::StartLooper() {
    if (_looper || !_state) return;
    LuaLooper* looper = gameObject()->AddComponent<LuaLooper>();
    if (!looper) return;
    looper->StartLooper(*_state);
    _looper = looper;
}

void LuaClient::DestroyLooper() {
    LuaLooper* looper = _looper.Get();
    // Forgets the looper before destroying it, so a nested call finds nothing to do.
    _looper = nullptr;
    if (!looper) return;
    looper->StopLooper();
    engine::Object::DestroyNow(looper);
}

void LuaClient::DoFile(std::string_view fileName) {
    if (_state) _state->DoFile(fileName);
}

void LuaClient::Destroy() {
    if (_state && !_state->IsDisposed()) {
        try {
            CallFunction("OnLuaDispose", false);
        } catch (const std::exception& e) {
            engine::EngineLog::LogError(std::string("OnLuaDispose: ") + e.what());
        }
        DestroyLooper();
        _state->Dispose();
        if (_loader) _loader->Dispose();
        _loader.reset();
    }
    Unpublish();
}

void LuaClient::Unpublish() {
    if (Published() == this) Published() = nullptr;
}

}  // namespace citadel::lua
