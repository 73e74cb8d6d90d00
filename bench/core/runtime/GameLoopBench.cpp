// One pass of the update hub over 10 000 per-frame functions and 10 000
// ticks, beside the bare loop doing the same calls: a vector of
// std::function and a vector of ticks called directly, no snapshot, no
// exception guard, no validity checks. Counters give the cost per call of
// both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/runtime/GameLoop.h"
#include "core/runtime/Tick.h"
#include "platform/engine/Engine.h"

namespace {

constexpr int kCallbacks = 10'000;
constexpr int kTicks = 10'000;
constexpr float kFrame = 1.0f / 30.0f;

// An update is one increment through a pointer, so a pass measures mostly the calling. Update
// doesn't test counter, so it must be set before the tick first runs.
struct CountingTick : Common::Utils::Tick {
    std::int64_t* counter = nullptr;
    void Update(float) override { ++*counter; }
};

// One counter takes the calls of both kinds. Ticks and callbacks refer to it by address, so a
// workload can't be copied and must outlive whatever still calls them.
struct Workload {
    std::int64_t calls = 0;
    std::vector<std::shared_ptr<CountingTick>> ticks;

    Workload() {
        for (int i = 0; i < kTicks; ++i) {
            auto tick = Common::Utils::Tick::New<CountingTick>();
            tick->counter = &calls;
            ticks.push_back(tick);
        }
    }
    ~Workload() {
        // The destructor body runs before the members are destroyed, so calls still exists during
        // this last manager update.
        for (auto& t : ticks) t->isValid = false;
        Common::Utils::TickManager::GetIns().Update(0.0f);
    }
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;
};

// Adds only the callbacks, because Workload already made the ticks through Tick::New. The
// callbacks refer to work.calls, so work must be alive at every later pass.
GameFramework::GameLoop& Hub(Workload& work) {
    citadel::engine::ResetEngine();
    GameFramework::GameLoop::Init();
    auto* hub = GameFramework::GameLoop::Instance();
    for (int i = 0; i < kCallbacks; ++i)
        hub->AddUpdate(citadel::Callback<float>([&calls = work.calls](float) { ++calls; }));
    return *hub;
}

// Borrows the ticks as raw pointers, so the workload that owns them must outlive it.
struct BareLoop {
    std::vector<std::function<void(float)>> functions;
    std::vector<Common::Utils::Tick*> ticks;

    explicit BareLoop(Workload& work) {
        for (int i = 0; i < kCallbacks; ++i) functions.emplace_back([&calls = work.calls](float) { ++calls; });
        for (auto& t : work.ticks) ticks.push_back(t.get());
    }
    void Pass(float dt) {
        for (auto& f : functions) f(dt);
        for (auto* t : ticks) t->Update(dt);
    }
};

template <class F>
double NanosPerCall(F&& pass, int passes) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) pass();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    // With 200 passes the divisor is 200 * 20,000 = 4,000,000 calls, so 8 ms spent gives 2 ns per
    // call.
    return spent.count() / (static_cast<double>(passes) * (kCallbacks + kTicks));
}

void BM_GameLoopPass(benchmark::State& state) {
    Workload work;
    auto& hub = Hub(work);
    for (auto _ : state) hub.RunPass(kFrame);
    state.SetItemsProcessed(state.iterations() * (kCallbacks + kTicks));
    // A pass must add exactly 20,000, so 100 iterations leave 2,000,000. The check has to come
    // before the comparison below, whose passes raise the same counter.
    if (work.calls != state.iterations() * (kCallbacks + kTicks)) state.SkipWithError("calls lost");

    // The same comparison side by side, for the ratio.
    BareLoop bare(work);
    constexpr int kPasses = 200;
    const double ours = NanosPerCall([&] { hub.RunPass(kFrame); }, kPasses);
    const double baseline = NanosPerCall([&] { bare.Pass(kFrame); }, kPasses);
    state.counters["ns_per_call"] = ours;
    state.counters["bare_ns_per_call"] = baseline;
    state.counters["ratio"] = ours / baseline;
    citadel::engine::ResetEngine();
}
BENCHMARK(BM_GameLoopPass)->Unit(benchmark::kMicrosecond);

void BM_BareLoopPass(benchmark::State& state) {
    Workload work;
    BareLoop bare(work);
    for (auto _ : state) bare.Pass(kFrame);
    state.SetItemsProcessed(state.iterations() * (kCallbacks + kTicks));
    benchmark::DoNotOptimize(work.calls);
}
BENCHMARK(BM_BareLoopPass)->Unit(benchmark::kMicrosecond);

}  // namespace
