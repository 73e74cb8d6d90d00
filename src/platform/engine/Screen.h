// The device screen as the framework sees it: its size in pixels (what the UI
// toolkit scales against) and its sleep time-out, which the launch sequence
// keeps from dimming a phone while the game runs. A headless run keeps both
// as state. Main thread only.
#pragma once

namespace citadel::engine {

enum class SleepMode : int {
    Never = -1,
    SystemDefault = -2,
};

class Screen {
public:
    // SystemDefault until changed.
    static SleepMode sleepMode();
    static void SetSleepMode(SleepMode mode);

    // The screen in pixels; 1280 x 720 until set.
    static int width();
    static int height();
    // A side that is not positive is refused (the size is kept).
    static void SetResolution(int width, int height);
};

}  // namespace citadel::engine
