/*
 * Checks how the frame driver counts, paces and ends its runs. Deterministic runs advance game
 * time by a fixed step without touching the clock, while real-time runs sleep on it to reach a
 * target rate. The pacing tests swap in a ManualClock through ScopedClock, so sleeping moves that
 * clock forward and elapsed times can be compared almost exactly.
 */
#include <stdexcept>

#include "EngineFixture.h"
#include "platform/engine/Clock.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using namespace std::chrono_literals;

namespace {

class FrameDriverTest : public EngineTest {};

class Counter : public Component {
public:
    int updates = 0;
    std::vector<float> deltas;
    std::function<void()> onUpdate;

protected:
    void Update() override {
        ++updates;
        deltas.push_back(Time::deltaTime());
        if (onUpdate) onUpdate();
    }
};

// Reads the clock's time since its epoch as the elapsed time, which relies on a new ManualClock
// starting at zero.
double ElapsedSeconds(const ManualClock& clock) {
    return std::chrono::duration<double>(clock.Now().time_since_epoch()).count();
}

}  // namespace

TEST_F(FrameDriverTest, DeterministicModeRunsExactlyNFramesOfTheFixedStep) {
    ManualClock clock;
    // Declared after the clock, so it is destroyed first and the replacement ends while the clock
    // still exists.
    ScopedClock use(clock);
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    EXPECT_EQ(driver.RunDeterministic(50, 0.02f), 50);
    EXPECT_EQ(counter->updates, 50);
    EXPECT_EQ(Time::frameCount(), 50);
    EXPECT_NEAR(Time::preciseTime(), 1.0, 1e-6);
    for (float d : counter->deltas) EXPECT_EQ(d, 0.02f);
    EXPECT_EQ(ElapsedSeconds(clock), 0.0);  // it never waits for the wall clock
}

TEST_F(FrameDriverTest, AQuitStopsAfterTheCurrentFrameAndNotifiesComponents) {
    auto* counter = GameObject::Create("c")->AddComponent<citadel::testing::Recorder>();
    (void)counter;
    int frames = 0;
    FrameDriver::AddFrameHook([&frames] {
        if (++frames == 3) Application::Quit();
    });
    citadel::testing::Journal().clear();
    // With no frame limit, the quit is what ends the run. It is requested during frame 3, which
    // still completes and counts.
    EXPECT_EQ(driver.RunDeterministic(std::nullopt, 0.1f), 3);
    EXPECT_EQ(citadel::testing::Journal().back(), "c.Quit");
    // The request is used up by the run that it ended.
    EXPECT_FALSE(Application::IsQuitRequested());
}

TEST_F(FrameDriverTest, RealtimeModePacesFramesToTheTargetRate) {
    ManualClock clock;
    ScopedClock use(clock);
    Application::SetTargetFrameRate(10);
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    EXPECT_EQ(driver.RunRealtime({.frames = 5, .seconds = std::nullopt}), 5);
    // Four sleeps to the next deadline; the run ends after the fifth frame.
    EXPECT_NEAR(ElapsedSeconds(clock), 0.4, 1e-9);
    // Even the first frame, with no earlier one to measure from, reports the nominal step.
    for (float d : counter->deltas) EXPECT_NEAR(d, 0.1f, 1e-6);
}

TEST_F(FrameDriverTest, ALateFrameRestartsTheScheduleInsteadOfRushing) {
    ManualClock clock;
    ScopedClock use(clock);
    Application::SetTargetFrameRate(10);
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    counter->onUpdate = [&clock, counter] {
        // The count is raised before this hook runs, so 2 means the second frame. That frame
        // starts at 0.1 and ends at 0.35; the third starts at once and the fourth at 0.45. Keeping
        // the old schedule would have put the fourth at 0.3, already past.
        if (counter->updates == 2) clock.Advance(250ms);  // the second frame overruns
    };
    driver.RunRealtime({.frames = 4, .seconds = std::nullopt});
    ASSERT_EQ(counter->deltas.size(), 4u);
    EXPECT_NEAR(counter->deltas[2], 0.25f, 1e-6);  // measured, not the nominal step
    EXPECT_NEAR(counter->deltas[3], 0.1f, 1e-6);   // paced again from the late frame
    EXPECT_NEAR(ElapsedSeconds(clock), 0.1 + 0.25 + 0.1, 1e-9);
}

TEST_F(FrameDriverTest, RealtimeModeStopsAtItsWallClockLimit) {
    ManualClock clock;
    ScopedClock use(clock);
    Application::SetTargetFrameRate(20);
    // Frames start every 0.05 s from 0 to 1.0 with both ends included, which makes 21 rather than
    // 20.
    EXPECT_EQ(driver.RunRealtime({.frames = std::nullopt, .seconds = 1.0}), 21);
    EXPECT_NEAR(ElapsedSeconds(clock), 1.0, 1e-9);
}

TEST_F(FrameDriverTest, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    int later = 0;
    FrameDriver::AddFrameHook([] { throw std::runtime_error("hook failed"); });
    FrameDriver::AddFrameHook([&later] { ++later; }, FramePhase::AfterLateUpdate);
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    driver.RunDeterministic(2, 0.1f);
    EXPECT_EQ(later, 2);
    EXPECT_EQ(counter->updates, 2);
    // The hook stays registered after it throws, so it logs one exception in each of the two
    // frames.
    EXPECT_EQ(log.Count(LogKind::Exception), 2u);
    EXPECT_TRUE(log.Contains("hook failed"));
}
