// Where a connection meets the rest of the framework: its place in the
// per-frame update, and the pool its data events come from.
//
// A FrameSlot is a connection's per-frame registration. The registered
// function holds the slot's shared state, not the connection, and the slot
// marks that state dead when it is destroyed: a connection disposed by
// another connection's callback in the middle of a frame is never called
// again, even by a pass that had already listed it.
#pragma once

#include <functional>
#include <memory>

#include "net/Event.h"

namespace GameFramework::Net::detail {

class FrameSlot {
public:
    // Registers with the per-frame update hub (made when there is none yet):
    // `handler` receives the frame time in seconds once a frame, on the main
    // thread, until the slot is destroyed.
    explicit FrameSlot(std::function<void(float)> handler);
    ~FrameSlot();
    FrameSlot(const FrameSlot&) = delete;
    FrameSlot& operator=(const FrameSlot&) = delete;

    struct State;  // the handler and whether the slot still lives

private:
    std::shared_ptr<State> _state;
};

// A cleared data event: the most recently returned one, or a new one. Any thread.
std::unique_ptr<Common::Events::NetDataEvent> TakeDataEvent();
// Clears `evt` and keeps it for the next TakeDataEvent. Any thread.
void GiveBack(std::unique_ptr<Common::Events::NetDataEvent> evt);

}  // namespace GameFramework::Net::detail
