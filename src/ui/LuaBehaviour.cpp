/*
 * Stores script functions by name and calls them with up to two values while the application is
 * playing.
 */
#include "ui/LuaBehaviour.h"

#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"

namespace Core::Common {

void LuaBehaviour::RegisterDelegate(std::string name, citadel::lua::LuaRef action) {
    // To replace a function, call RemoveDelegate first.
    if (_callers.count(name)) {
        Logger::LogWarning("LuaBehaviour:RegisterDelegate  add the same delegate 2.");
        return;
    }
    _callers.emplace(std::move(name), std::move(action));
}

void LuaBehaviour::RemoveDelegate(std::string_view name) {
    if (const auto it = _callers.find(name); it != _callers.end()) _callers.erase(it);
}

std::shared_ptr<citadel::engine::Component> LuaBehaviour::CopyForClone() const {
    return CopyAs<LuaBehaviour>([](LuaBehaviour&) {});
}

void LuaBehaviour::_CallDelegate(std::string_view name, const Value& p1, const Value& p2) {
    const auto it = _callers.find(name);
    if (it == _callers.end() || !citadel::engine::Application::isPlaying()) return;
    // A copy: the function may remove itself or destroy this component.
    const citadel::lua::LuaRef fn = it->second;
    // Only trailing empty values are dropped: an empty p1 with a set p2 still passes both, so p2
    // stays the second argument.
    if (p1.IsNil() && p2.IsNil()) fn.Call();
    else if (p2.IsNil()) fn.Call(p1);
    else fn.Call(p1, p2);
}

// Subclasses that override this must still call it, as LuaPanel does, to release their functions.
void LuaBehaviour::OnDestroy() { ReleaseDelegates(); }

}  // namespace Core::Common
