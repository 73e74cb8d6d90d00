#include "platform/engine/MainThread.h"

#include <atomic>
#include <thread>

namespace citadel::engine {
namespace {
std::atomic<std::thread::id> g_mainThread{};
}

void ClaimMainThread() { g_mainThread.store(std::this_thread::get_id()); }

bool IsMainThread() {
    std::thread::id expected{};
    const auto self = std::this_thread::get_id();
    // The first caller claims the role when nobody has.
    g_mainThread.compare_exchange_strong(expected, self);
    return g_mainThread.load() == self;
}

}  // namespace citadel::engine
