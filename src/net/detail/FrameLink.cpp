#include "net/detail/FrameLink.h"

#include <cstdint>

#include "core/runtime/GameLoop.h"
#include "core/runtime/ObjectPool.h"

namespace GameFramework::Net::detail {

struct FrameSlot::State {
    std::function<void(float)> handler;
    bool alive = true;
};

namespace {

constexpr std::uintptr_t kSlotKey = 0x4E6574;  // any fixed value: the state tells slots apart

// The hub's entry for a slot, identified by the slot's state so that an
// equal entry can be removed without keeping a copy of it.
citadel::Callback<float> Entry(const std::shared_ptr<FrameSlot::State>& state) {
    return citadel::Callback<float>::FromIdentity(
        [state](float delay) {
            if (state->alive) state->handler(delay);
        },
        state.get(), kSlotKey);
}

}  // namespace

FrameSlot::FrameSlot(std::function<void(float)> handler)
    : _state(std::make_shared<State>(State{std::move(handler), true})) {
    GameLoop::Init();
    if (GameLoop* hub = GameLoop::Instance()) hub->AddUpdate(Entry(_state));
}

// A pass already under way may still hold the entry; the dead state keeps
// it from calling the handler.
FrameSlot::~FrameSlot() {
    _state->alive = false;
    if (GameLoop* hub = GameLoop::Instance()) hub->RemoveUpdate(Entry(_state));
}

std::unique_ptr<Common::Events::NetDataEvent> TakeDataEvent() {
    return Core::ObjectPool::GetInstance<Common::Events::NetDataEvent>();
}

void GiveBack(std::unique_ptr<Common::Events::NetDataEvent> evt) {
    Core::ObjectPool::ReturnInstance(std::move(evt));
}

}  // namespace GameFramework::Net::detail
