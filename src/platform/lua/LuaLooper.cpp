/*
 * Holds two event references taken from a script state and calls them from the engine's per-frame
 * callbacks through Raise, which does nothing before StartLooper or after StopLooper.
 */
#include "platform/lua/LuaLooper.h"

#include <string>

#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"

namespace citadel::lua {

void LuaLooper::StartLooper(LuaState& state) {
    _frameEvent = state.GetGlobal("FrameEvent");
    _lateFrameEvent = state.GetGlobal("LateFrameEvent");
    _running = true;
}

void LuaLooper::StopLooper() {
    _running = false;
    _frameEvent.Reset();
    _lateFrameEvent.Reset();
}

void LuaLooper::Update() { Raise(_frameEvent, "FrameEvent", true); }

void LuaLooper::LateUpdate() { Raise(_lateFrameEvent, "LateFrameEvent", false); }

void LuaLooper::Raise(const LuaRef& event, const char* name, bool withTimes) {
    if (!_running || !event) return;
    // `event` aliases a member that StopLooper resets, so the call must run on this copy.
    const LuaRef keep = event;  // a handler may stop the looper
    try {
        if (withTimes) keep.Call(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
        else keep.Call();
    } catch (const std::exception& e) {
        // Catching here keeps a script error from reaching the engine's update.
        engine::EngineLog::LogError(std::string(name) + ": " + e.what());
    }
}

}  // namespace citadel::lua
