#include "platform/lua/LuaLooper.h"

#include <string>

#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"

namespace citadel::lua {

void LuaLooper::StartLooper(LuaState& state) {
    _updateBeat = state.GetGlobal("UpdateBeat");
    _lateUpdateBeat = state.GetGlobal("LateUpdateBeat");
    _running = true;
}

void LuaLooper::StopLooper() {
    _running = false;
    _updateBeat.Reset();
    _lateUpdateBeat.Reset();
}

void LuaLooper::Update() { Raise(_updateBeat, "UpdateBeat", true); }

void LuaLooper::LateUpdate() { Raise(_lateUpdateBeat, "LateUpdateBeat", false); }

void LuaLooper::Raise(const LuaRef& event, const char* name, bool withTimes) {
    if (!_running || !event) return;
    const LuaRef keep = event;  // a handler may stop the looper
    try {
        if (withTimes) keep.Call(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
        else keep.Call();
    } catch (const std::exception& e) {
        engine::EngineLog::LogError(std::string(name) + ": " + e.what());
    }
}

}  // namespace citadel::lua
