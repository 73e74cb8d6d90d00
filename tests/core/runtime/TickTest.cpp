/*
 * Tests the per-frame scheduler and its timers by driving passes by hand instead of waiting for
 * real time. A test makes ticks, runs passes of a chosen length and then looks at update counts,
 * handler calls and registration. The scheduler is one shared object, so a tick left valid would
 * be updated in later tests too. Dropping a tick takes two steps: its isValid flag goes false
 * first, and its entry goes away in a later pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/Tick.h"
#include "support/LogCapture.h"

using Common::Utils::Tick;
using Common::Utils::TickManager;
using Common::Utils::Timer;

namespace {

// The log is not owned; ticks that share one vector show the order in which they ran.
struct CountingTick : Tick {
    std::vector<std::string>* log = nullptr;
    std::string name;
    int updates = 0;
    float lastDelay = 0;
    void Update(float delay) override {
        ++updates;
        lastDelay = delay;
        if (log) log->push_back(name);
    }
};

// The manager is process-wide: every tick a test makes leaves with the test.
class TickManagerTest : public ::testing::Test {
protected:
    template <class T, class... A>
    std::shared_ptr<T> Make(A&&... args) {
        auto t = Tick::New<T>(std::forward<A>(args)...);
        // Keeping a reference here lets TearDown write isValid even after the manager has dropped
        // the tick.
        _made.push_back(t);
        return t;
    }
    void TearDown() override {
        for (auto& t : _made) t->isValid = false;
        // A pass of zero length is enough to clear the entries, since an invalid tick is removed
        // without being updated.
        TickManager::GetIns().Update(0.0f);
    }
    static void Pass(float delay = 0.1f) { TickManager::GetIns().Update(delay); }

private:
    std::vector<std::shared_ptr<Tick>> _made;
};

}  // namespace

TEST_F(TickManagerTest, ATimerOfOneSecondThreeTimesFiresInFramesTwoThreeAndFive) {
    auto timer = Make<Timer>(1.0f, 3);
    std::vector<int> fired;
    int frame = 0;
    int completedInFrame = 0;
    timer->timerHandler = citadel::Callback<float>([&](float delay) {
        EXPECT_EQ(delay, 0.75f);
        fired.push_back(frame);
    });
    timer->completeHandler = citadel::Callback<>([&] { completedInFrame = frame; });

    // The time carried over decides the frames: 0.75, then 1.5 fires and leaves 0.5, 1.25 fires
    // and leaves 0.25, 1.0 is not above the delay, 1.75 fires. These values are exact in binary,
    // so the comparison with 1.0 cannot drift.
    for (frame = 1; frame <= 5; ++frame) Pass(0.75f);
    EXPECT_EQ(fired, (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(completedInFrame, 5);
    EXPECT_FALSE(timer->isValid);
    EXPECT_TRUE(TickManager::GetIns().IsRegister(timer.get()));
    // The timer turned invalid in frame 5 but kept its entry; one more pass removes it, without a
    // fourth call.
    Pass(0.75f);
    EXPECT_FALSE(TickManager::GetIns().IsRegister(timer.get()));
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(TickManagerTest, ATimerWithoutACountRepeatsAndAtMostOncePerFrame) {
    auto timer = Make<Timer>(0.5f, 0);
    int fired = 0;
    timer->timerHandler = citadel::Callback<float>([&](float) { ++fired; });
    Pass(2.0f);  // one long frame: a single expiry, the remainder kept
    EXPECT_EQ(fired, 1);
    Pass(0.0f);  // 1.5 kept, still above the delay
    EXPECT_EQ(fired, 2);
    // Two expiries took 1.0 of the 2.0 seconds, so 1.0 is still stored. Without the reset the next
    // pass would reach 1.5 and fire.
    timer->resetTime();
    Pass(0.5f);  // equal to the delay: no expiry
    EXPECT_EQ(fired, 2);
    timer->isPause = true;
    Pass(5.0f);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(timer->isValid);
}

TEST_F(TickManagerTest, PassesRunLastRegisteredFirstAndSkipPausedTicks) {
    std::vector<std::string> order;
    auto a = Make<CountingTick>();
    auto b = Make<CountingTick>();
    auto c = Make<CountingTick>();
    a->name = "a", b->name = "b", c->name = "c";
    a->log = b->log = c->log = &order;
    b->isPause = true;
    Pass(0.25f);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(a->lastDelay, 0.25f);
}

TEST_F(TickManagerTest, AnUnregisteredTickLeavesAtTheNextPassAndIsNotUpdatedThere) {
    auto t = Make<CountingTick>();
    TickManager::GetIns().UnRegister(t.get());
    EXPECT_FALSE(t->isValid);
    EXPECT_TRUE(TickManager::GetIns().IsRegister(t.get()));
    Pass();
    EXPECT_EQ(t->updates, 0);
    EXPECT_FALSE(TickManager::GetIns().IsRegister(t.get()));
}

TEST_F(TickManagerTest, RegisteringAgainDoesNotRevalidate) {
    auto t = Make<CountingTick>();
    TickManager::GetIns().UnRegister(t.get());
    t->Register();  // a second entry, still invalid
    Pass();
    EXPECT_EQ(t->updates, 0);
    EXPECT_FALSE(TickManager::GetIns().IsRegister(t.get()));

    // Revalidated before the pass, both entries stay and each is updated.
    auto u = Make<CountingTick>();
    TickManager::GetIns().UnRegister(u.get());
    u->Register();
    u->isValid = true;
    Pass();
    EXPECT_EQ(u->updates, 2);
}

TEST_F(TickManagerTest, TicksMadeDuringAPassWaitForTheNextOne) {
    struct Spawner : Tick {
        std::shared_ptr<CountingTick> child;
        void Update(float) override {
            if (!child) child = Tick::New<CountingTick>();
        }
    };
    auto spawner = Make<Spawner>();
    Pass();
    ASSERT_TRUE(spawner->child);
    EXPECT_EQ(spawner->child->updates, 0);
    Pass();
    EXPECT_EQ(spawner->child->updates, 1);
    // This child came from Tick::New and not from Make, so the fixture does not know it; the flag
    // lets TearDown's pass drop it.
    spawner->child->isValid = false;
}

TEST_F(TickManagerTest, ATickThatUnregistersItselfOrThrowsDoesNotStopThePass) {
    struct SelfRemoving : Tick {
        void Update(float) override { TickManager::GetIns().UnRegister(this); }
    };
    struct Throwing : Tick {
        void Update(float) override { throw std::runtime_error("tick failed"); }
    };
    citadel::testing::LogCapture capture;
    auto first = Make<CountingTick>();
    auto self = Make<SelfRemoving>();
    auto thrower = Make<Throwing>();
    // The pass runs backwards: thrower, self, then first. The count of first therefore shows that
    // the pass went on after the other two.
    Pass();
    EXPECT_EQ(first->updates, 1);
    EXPECT_TRUE(capture.Contains("tick failed"));
    Pass();
    EXPECT_FALSE(TickManager::GetIns().IsRegister(self.get()));
    EXPECT_EQ(first->updates, 2);
}

TEST_F(TickManagerTest, TheManagerKeepsATickAliveWhileItIsValid) {
    std::weak_ptr<CountingTick> weak;
    {
        // Make would keep a second reference in the fixture, and the tick could not expire at the
        // end.
        auto t = Tick::New<CountingTick>();
        weak = t;
    }
    Pass();
    {
        // The locked reference has to end with this block, or it would keep the tick alive past
        // the last pass.
        auto alive = weak.lock();
        ASSERT_NE(alive, nullptr);
        EXPECT_EQ(alive->updates, 1);
        alive->isValid = false;
    }
    Pass();
    EXPECT_TRUE(weak.expired());
}

TEST_F(TickManagerTest, NullIsIgnored) {
    const auto before = TickManager::GetIns().Count();
    TickManager::GetIns().Register(nullptr);
    TickManager::GetIns().UnRegister(nullptr);
    EXPECT_EQ(TickManager::GetIns().Count(), before);
}
