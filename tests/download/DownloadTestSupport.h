// Shared helpers of the download tests.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace citadel::testing {

inline std::string Pattern(std::size_t size, unsigned seed = 7) {
    std::string text(size, '\0');
    unsigned value = seed;
    for (auto& c : text) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return text;
}

// Polls `done` every millisecond for up to `limit`; whether it came true.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace citadel::testing
