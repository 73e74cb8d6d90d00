#include "platform/engine/Random.h"

#include <algorithm>

#include "platform/engine/Clock.h"

namespace citadel::engine {
namespace {

struct State {
    std::uint32_t x, y, z, w;
};

// Spreads a seed over the four words (the Mersenne Twister's initialiser
// step), so nearby seeds give unrelated streams and no word is all zero.
State Seeded(std::uint32_t seed) {
    State s{};
    s.x = seed;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    return s;
}

State& Generator() {
    static State state = Seeded(static_cast<std::uint32_t>(Clock::UnixNowMilliseconds()));
    return state;
}

std::uint32_t Next() {
    State& s = Generator();
    const std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

}  // namespace

void Random::InitState(std::int32_t seed) { Generator() = Seeded(static_cast<std::uint32_t>(seed)); }

std::int32_t Random::Range(std::int32_t min, std::int32_t max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<std::int32_t>(min + static_cast<std::int64_t>(Next() % span));
}

float Random::value() { return static_cast<float>(Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float min, float max) {
    const float v = min + (max - min) * value();
    // Rounding must not step past the far bound.
    return min <= max ? std::clamp(v, min, max) : std::clamp(v, max, min);
}

}  // namespace citadel::engine
