/*
 * Hides the template object on waking, or logs an error when there is none, and drops the handle
 * on destruction.
 */
#include "battlemap/LuaAsynPhalanx.h"

#include "diagnostics/Logger.h"

namespace GameFramework {

void LuaAsynPhalanx::Awake() {
    citadel::engine::GameObject* item = template_.Get();
    if (!item) {
        Logger::LogError(name() + "template为空");
        return;
    }
    item->SetActive(false);
}

void LuaAsynPhalanx::OnDestroy() { template_ = nullptr; }

}  // namespace GameFramework
