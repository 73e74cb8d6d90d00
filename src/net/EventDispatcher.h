// Listeners by event type text. Handlers compare equal by target and
// function (citadel::Callback), so a handler added twice is kept once and
// can be removed by an equal copy. Dispatch runs over a snapshot of the
// type's list, from the last added handler to the first, so a handler may
// add or remove handlers (changes apply from the next dispatch).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "net/Event.h"
#include "platform/engine/Callback.h"

namespace Common::Events {

class EventDispatcher {
public:
    using OnEventHandler = citadel::Callback<Event&>;

    virtual ~EventDispatcher();

    void AddEventListener(const std::string& type, const OnEventHandler& handler);
    // Removes the last equal handler of the type's list, one at most.
    void RemoveEventListener(const std::string& type, const OnEventHandler& handler);
    // Removes every handler whose target is `target`, from every list.
    void RemoveEventListener(const void* target);
    virtual void RemoveAllListener();
    // Nothing for a type without a list. A throwing handler is logged and the
    // other handlers still run.
    virtual void DispatchEvent(Event* evt);

private:
    std::map<std::string, std::vector<OnEventHandler>, std::less<>> _listeners;
};

}  // namespace Common::Events
