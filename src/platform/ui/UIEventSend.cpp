/*
 * Collects an object's event handlers first and then notifies them one by one, so that handlers
 * may change the object meanwhile.
 */
#include "platform/ui/UIEventSend.h"

#include <string>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"

namespace citadel::uikit {

void SendUIEvent(engine::GameObject* target, const std::function<void(UIEventHandler&)>& notify) {
    if (!engine::Object::IsAlive(target)) return;
    // Taken now because a handler may destroy the target before its name is needed for the log.
    const std::string where = "UI event of " + target->name();
    std::vector<engine::Handle<engine::Component>> handlers;
    for (engine::Component* c : target->GetAllComponents())
        if (dynamic_cast<UIEventHandler*>(c)) handlers.emplace_back(c);
    for (const auto& handle : handlers) {
        const auto component = handle.Lock();
        // Checked just before each call, so a handler disabled by an earlier one is skipped.
        if (!component || !component->activeAndEnabled()) continue;
        try {
            notify(*dynamic_cast<UIEventHandler*>(component.get()));
        } catch (...) {
            engine::EngineLog::LogException(std::current_exception(), where);
        }
    }
}

}  // namespace citadel::uikit
