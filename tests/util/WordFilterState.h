// Util keeps its word filters for the whole process; tests start and end
// without any. Filters still polling are unregistered and dropped by one
// tick pass, so no test sees another's lists or ticks.
#pragma once

#include "core/runtime/Tick.h"
#include "localization/ForbidString.h"
#include "localization/SensitiveString.h"
#include "util/Util.h"

namespace citadel::testing {

inline void ResetWordFilters() {
    auto& ticks = Common::Utils::TickManager::GetIns();
    for (const auto& filter : Util::forbidList) ticks.UnRegister(filter.get());
    ticks.UnRegister(Util::sensitiveStr.get());
    ticks.Update(0.0f);
    Util::forbidList.clear();
    Util::sensitiveStr.reset();
}

}  // namespace citadel::testing
