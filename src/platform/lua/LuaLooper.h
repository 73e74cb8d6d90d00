// The per-frame script looper: a component that, once started, raises the
// scripts' per-frame events each frame. Update raises FrameEvent(deltaTime,
// unscaledDeltaTime) and LateUpdate raises LateFrameEvent(); scripts join
// them with FrameEvent:Add(fn[, owner]) and leave with :Remove(fn[, owner])
// (the events are made by LuaState::Start). A handler's error is logged and
// the other handlers still run.
#pragma once

#include "platform/engine/Component.h"
#include "platform/lua/LuaState.h"

namespace citadel::lua {

class LuaLooper : public engine::Component {
public:
    // Starts raising the events of `state` (its FrameEvent and LateFrameEvent).
    void StartLooper(LuaState& state);
    // Stops raising events and drops the references into the state.
    void StopLooper();
    bool IsRunning() const { return _running; }

    std::string TypeName() const override { return "LuaLooper"; }

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override { StopLooper(); }

private:
    void Raise(const LuaRef& event, const char* name, bool withTimes);

    LuaRef _frameEvent;
    LuaRef _lateFrameEvent;
    bool _running = false;
};

}  // namespace citadel::lua
