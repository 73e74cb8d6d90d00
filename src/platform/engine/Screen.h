// The device screen as the framework sees it: only its sleep time-out, which
// the launch sequence keeps from dimming a phone while the game runs. A
// headless run keeps the value as state. Main thread only.
#pragma once

namespace citadel::engine {

enum class SleepTimeout : int {
    NeverSleep = -1,
    SystemSetting = -2,
};

class Screen {
public:
    // SystemSetting until changed.
    static SleepTimeout sleepTimeout();
    static void SetSleepTimeout(SleepTimeout timeout);
};

}  // namespace citadel::engine
