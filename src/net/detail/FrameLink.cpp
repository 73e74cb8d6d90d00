#include "net/detail/FrameLink.h"

#include "core/ObjectPool.h"
#include "platform/engine/Time.h"

namespace GameFramework::Net::detail {

struct FrameSlot::State {
    std::function<void(float)> handler;
    bool alive = true;
};

// The frame driver's hooks stand in for the update hub: they run once a
// frame on the main thread, a hook removed during a pass does not run in it,
// and the frame time is the scaled one the hub hands out.
FrameSlot::FrameSlot(std::function<void(float)> handler)
    : _state(std::make_shared<State>(State{std::move(handler), true})) {
    _hook = citadel::engine::FrameDriver::AddFrameHook([state = _state] {
        if (state->alive) state->handler(citadel::engine::Time::deltaTime());
    });
}

FrameSlot::~FrameSlot() {
    _state->alive = false;
    citadel::engine::FrameDriver::RemoveFrameHook(_hook);
}

std::unique_ptr<Common::Events::NetDataEvent> TakeDataEvent() {
    return Core::ObjectPool::GetInstance<Common::Events::NetDataEvent>();
}

void GiveBack(std::unique_ptr<Common::Events::NetDataEvent> evt) {
    Core::ObjectPool::ReturnInstance(std::move(evt));
}

}  // namespace GameFramework::Net::detail
