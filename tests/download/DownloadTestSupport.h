// Shared helpers of the download tests: test bytes and bounded waits.
#pragma once

#include <chrono>
#include <functional>

#include "platform/engine/BackgroundWork.h"
#include "support/TestBytes.h"
#include "support/WaitFor.h"

namespace citadel::testing {

// WaitFor for state the worker threads hand over at the start of a frame:
// each look is preceded by that hand-over.
inline bool WaitForSeen(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return WaitFor(
        [&done] {
            engine::BackgroundWork::Deliver();
            return done();
        },
        limit);
}

}  // namespace citadel::testing
