/*
 * Keeps a list of handlers per event type and calls them for each dispatched event. Adding skips
 * an equal handler, so a list holds no duplicates. Dispatch works on a copy of the list, which
 * lets handlers change the listeners while it runs.
 */
#include "net/EventDispatcher.h"

#include <algorithm>
#include <exception>

#include "diagnostics/Logger.h"

namespace Common::Events {

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::AddEventListener(const std::string& type, const OnEventHandler& handler) {
    auto& list = _listeners[type];
    if (std::find(list.begin(), list.end(), handler) != list.end()) return;
    list.push_back(handler);
}

void EventDispatcher::RemoveEventListener(const std::string& type, const OnEventHandler& handler) {
    const auto found = _listeners.find(type);
    if (found == _listeners.end()) return;
    auto& list = found->second;
    const auto last = std::find(list.rbegin(), list.rend(), handler);
    // A reverse iterator's base() points one element further on. For a match at index 1,
    // last.base() is index 2, and stepping on once first gives index 1.
    if (last != list.rend()) list.erase(std::next(last).base());
}

void EventDispatcher::RemoveEventListener(const void* target) {
    for (auto& [type, list] : _listeners) {
        std::erase_if(list, [target](const OnEventHandler& h) { return h.Target() == target; });
    }
}

void EventDispatcher::RemoveAllListener() { _listeners.clear(); }

void EventDispatcher::DispatchEvent(Event* evt) {
    // An event whose type was cleared reaches nobody.
    if (!evt || !evt->type) return;
    const auto found = _listeners.find(*evt->type);
    if (found == _listeners.end()) return;
    // A handler removed during this pass is still called from the copy.
    const std::vector<OnEventHandler> snapshot = found->second;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        try {
            (*it)(*evt);
        } catch (const std::exception& e) {
            Logger::LogError("EventDispatcher: a handler of {0} failed: {1}", *evt->type, e.what());
        }
    }
}

}  // namespace Common::Events
