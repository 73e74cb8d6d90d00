/*
 * Drives the per-frame hub and checks what it runs in a pass: update functions first, then ticks,
 * with delayed calls firing once enough frame time has added up. Some tests run frames of the real
 * driver, where Time's scale applies; others call RunPass directly to choose the exact frame time.
 * A function that throws is logged and does not stop the rest of the pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/GameLoop.h"
#include "core/runtime/Tick.h"
#include "platform/engine/EngineFixture.h"

using GameFramework::GameLoop;

namespace {

class GameLoopTest : public citadel::testing::EngineTest {
protected:
    // Init comes first because it creates the hub; the fixture only keeps the pointer and does not
    // delete it.
    GameLoopTest() {
        GameLoop::Init();
        hub = GameLoop::Instance();
    }
    // Frames of the real driver: the hub's Update runs each with Time's
    // scaled frame time.
    void Frames(int count, float seconds) { driver.RunDeterministic(count, seconds); }

    GameLoop* hub = nullptr;
};

TEST_F(GameLoopTest, InitMakesOneHiddenKeptHubObject) {
    ASSERT_NE(hub, nullptr);
    const citadel::engine::GameObject* go = hub->gameObject();
    EXPECT_EQ(go->name(), "GameLoop");
    EXPECT_EQ(go->objectFlags(), citadel::engine::ObjectFlags::UnlistedUnsaved);
    EXPECT_EQ(go->scene(), citadel::engine::SceneManager::KeptScene());
    GameLoop::Init();
    EXPECT_EQ(GameLoop::Instance(), hub);
    EXPECT_EQ(citadel::engine::GameObject::AllObjects().size(), 1u);
}

// The tick is created before the function is added and still runs after it, so the order depends
// on the kind and not on registration. With a time scale of 2, a frame of 0.25 reaches both as
// 0.5.
TEST_F(GameLoopTest, EachFrameRunsTheFunctionsThenTheTicksWithTheSameFrameTime) {
    struct OrderTick : Common::Utils::Tick {
        std::vector<std::string>* order = nullptr;
        void Update(float delay) override { order->push_back("tick " + std::to_string(delay)); }
    };
    std::vector<std::string> order;
    auto tick = Common::Utils::Tick::New<OrderTick>();
    tick->order = &order;
    hub->AddUpdate(citadel::Callback<float>([&](float dt) { order.push_back("function " + std::to_string(dt)); }));
    citadel::engine::Time::SetTimeScale(2.0f);
    Frames(1, 0.25f);
    EXPECT_EQ(order, (std::vector<std::string>{"function 0.500000", "tick 0.500000"}));
    // The tick points at the local order vector, so it is made invalid and one more frame is run
    // while that vector is still alive.
    tick->isValid = false;
    Frames(1, 0.25f);
}

TEST_F(GameLoopTest, RemoveUpdateTakesTheEqualFunctionAndIgnoresUnknownOnes) {
    struct Target {
        int frames = 0;
        void OnFrame(float) { ++frames; }
    } target;
    const auto call = citadel::Callback<float>::Bind(&target, &Target::OnFrame);
    hub->AddUpdate(call);
    hub->RemoveUpdate(citadel::Callback<float>([](float) {}));
    Frames(2, 0.1f);
    hub->RemoveUpdate(citadel::Callback<float>::Bind(&target, &Target::OnFrame));
    Frames(2, 0.1f);
    EXPECT_EQ(target.frames, 2);
    EXPECT_EQ(hub->UpdateCount(), 0u);
}

// The time of each pass is added up and compared with the delay. Frames of 0.3 give 0.3, 0.6, 0.9,
// 1.2, so a delay of 1 fires in pass 4; four frames of 0.25 reach exactly 1 and fire there too.
// Zero and negative delays fire in the first pass.
TEST_F(GameLoopTest, DelayCallFiresInTheFirstPassWhoseTotalReachesItsTime) {
    struct Case {
        float time;
        float frame;
        int firesInPass;
    };
    const std::vector<Case> cases = {{0.0f, 0.25f, 1}, {-3.0f, 0.25f, 1}, {1.0f, 0.25f, 4}, {1.0f, 0.3f, 4},
                                     {0.5f, 1.0f, 1}};
    for (const Case& c : cases) {
        int fired = 0;
        int pass = 0;
        int firedInPass = 0;
        hub->DelayCall(citadel::Callback<>([&] { ++fired, firedInPass = pass; }), c.time);
        EXPECT_EQ(fired, 0) << "never synchronously";
        // Six passes go beyond the latest expected one, so a call that fired twice would show.
        for (pass = 1; pass <= 6; ++pass) hub->RunPass(c.frame);
        EXPECT_EQ(fired, 1) << c.time << " by " << c.frame;
        EXPECT_EQ(firedInPass, c.firesInPass) << c.time << " by " << c.frame;
        EXPECT_EQ(hub->UpdateCount(), 0u);
    }
}

// Even with a delay of 0, a request made during pass 1 waits for pass 2, because a pass does not
// pick up what is added while it runs.
TEST_F(GameLoopTest, ADelayCallRequestedInsideAPassFiresNoEarlierThanTheNextPass) {
    std::vector<int> fired;
    int pass = 0;
    hub->AddUpdate(citadel::Callback<float>([&](float) {
        if (pass == 1) hub->DelayCall(citadel::Callback<>([&] { fired.push_back(pass); }), 0.0f);
    }));
    for (pass = 1; pass <= 3; ++pass) hub->RunPass(0.1f);
    EXPECT_EQ(fired, (std::vector<int>{2}));
}

// The call fires in the first of the five frames; the other four would show a retry if the
// exception kept it in the list.
TEST_F(GameLoopTest, AThrowingDelayedCallIsLoggedOnceAndNotRetried) {
    int calls = 0;
    hub->DelayCall(citadel::Callback<>([&] {
                       ++calls;
                       throw std::runtime_error("delayed failure");
                   }),
                   0.1f);
    Frames(5, 0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("delayed failure"));
    EXPECT_EQ(hub->UpdateCount(), 0u);
}

// The throwing function stays registered and logs one error per frame, three here.
TEST_F(GameLoopTest, AFunctionThatThrowsEveryFrameDoesNotStopTheHub) {
    int after = 0;
    hub->AddUpdate(citadel::Callback<float>([](float) { throw std::runtime_error("bad frame"); }));
    hub->AddUpdate(citadel::Callback<float>([&](float) { ++after; }));
    Frames(3, 0.1f);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(log.Count(citadel::engine::LogKind::Error), 3u);
}

}  // namespace
