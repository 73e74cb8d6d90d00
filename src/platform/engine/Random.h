// The engine's random generator: one process-wide xorshift128 stream, seeded
// from the clock at start-up or by InitState for repeatable runs. Main
// thread only.
#pragma once

#include <cstdint>

namespace citadel::engine {

class Random {
public:
    // Restarts the stream from `seed`; the same seed gives the same values.
    static void InitState(std::int32_t seed);

    // A whole number from `min` inclusive to `max` exclusive; `min` when
    // max <= min.
    static std::int32_t Range(std::int32_t min, std::int32_t max);
    // A number from `min` to `max`, both inclusive (the bounds may come in
    // either order).
    static float Range(float min, float max);
    // A number from 0 to 1, both inclusive.
    static float value();
};

}  // namespace citadel::engine
