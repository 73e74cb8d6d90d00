// Waiting, bounded, for a condition that other threads (or the frames a
// test drives inside the condition) make true.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace citadel::testing {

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
