// The client component base: owns the main script state of the game.
//
// Adding a LuaClient to an active object runs its creation sequence at once
// (from Awake): publish it as Instance(); ask InitLoader() for the script
// file loader; create the main state; OpenLibs(); clear the stack; bind every
// class in LuaBindings (Bind()); OnLoadFinished(). Subclasses override the
// steps. Destroying the component runs Destroy(): the script global
// "OnLuaDispose" is called, the looper stops, the state is disposed (every
// reference into it turns inert), the loader is disposed and the client is
// unpublished. Destroy() may run more than once; only the first does work.
// When a creation step throws, the client tears itself down again and stays
// unpublished; the exception goes on to the engine, which logs it.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/lua/LuaFileLoader.h"
#include "platform/lua/LuaLooper.h"
#include "platform/lua/LuaState.h"

namespace citadel::lua {

class LuaClient : public engine::Component {
public:
    ~LuaClient() override;

    // The published client, or nullptr.
    static LuaClient* Instance();

    // The main state; nullptr before creation and after Destroy().
    LuaState* luaState() const { return _state && !_state->IsDisposed() ? _state.get() : nullptr; }
    LuaLooper* looper() const { return _looper.Get(); }

    // Runs `fileName` through the published loader in the main state. Throws
    // ScriptError when the file is missing or fails; nothing without a state.
    void DoFile(std::string_view fileName);

    // Fetches the global (dotted) function `name`, calls it with `args` and
    // releases it. A missing function is logged (when `logMiss`) and skipped;
    // a Lua error comes back as ScriptError. Nothing without a state.
    template <class... A>
    void CallFunction(std::string_view name, bool logMiss, const A&... args) {
        if (!_state || _state->IsDisposed()) return;
        LuaRef fn = _state->GetFunction(name, logMiss);
        if (fn) fn.Call(args...);
    }

    // Tears the client down (see above).
    virtual void Destroy();
    // Instance() becomes nullptr (when this is the published client); the
    // client itself stays as it is.
    void Unpublish();

    std::string TypeName() const override { return "LuaClient"; }

protected:
    void Awake() override;
    void OnDestroy() override { Destroy(); }

    // The loader scripts are read through: by default the published one, or
    // a fresh base loader published now.
    virtual std::shared_ptr<LuaFileLoader> InitLoader();
    // The standard library set and the loader hooks (require, dofile, loadfile).
    virtual void OpenLibs();
    // Every binding in LuaBindings.
    virtual void Bind();
    // Starts the state (the bridge's start-up scripts) and the looper.
    virtual void OnLoadFinished();

    void StartLooper();
    // Stops the looper, destroys it immediately and forgets it.
    void DestroyLooper();


private:
    std::unique_ptr<LuaState> _state;
    std::shared_ptr<LuaFileLoader> _loader;
    engine::Handle<LuaLooper> _looper;
};

}  // namespace citadel::lua
