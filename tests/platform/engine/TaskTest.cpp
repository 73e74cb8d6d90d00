/*
 * Runs coroutine tasks through Tasks::Start and a deterministic frame driver, and checks the frame
 * in which each wait resumes. The task bodies write into vectors or counters owned by the test, so
 * those locals must outlive the frames that are run. Since a task runs at once up to its first
 * wait, its first note belongs to frame 0, before the driver has moved. The later tests cover
 * failing, stopped and ownerless tasks, and waits that resume after the cameras draw.
 */
#include <stdexcept>

#include "EngineFixture.h"
#include "platform/engine/Camera.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using Frames = std::vector<std::int64_t>;

namespace {

class TaskTest : public EngineTest {};
class Plain : public Component {};

// Each task notes the frame it is in whenever it runs.
Task NoteFrames(Frames* seen) {
    seen->push_back(Time::frameCount());
    co_await WaitForFrames{1};
    seen->push_back(Time::frameCount());
    co_await WaitForFrames{2};
    seen->push_back(Time::frameCount());
}

Task WaitScaled(Frames* seen, float seconds) {
    co_await WaitForSeconds{seconds};
    seen->push_back(Time::frameCount());
}

Task WaitReal(Frames* seen, float seconds) {
    co_await WaitForSecondsRealtime{seconds};
    seen->push_back(Time::frameCount());
}

// Notes negated frames so that its entries stand apart from Outer's in a shared list; in frame 0
// the negation is still 0.
Task Inner(Frames* seen) {
    seen->push_back(-Time::frameCount());
    co_await WaitForFrames{1};
    seen->push_back(-Time::frameCount());
}

Task Outer(Frames* seen) {
    co_await Inner(seen);
    seen->push_back(Time::frameCount());
}

// Notes the frame and whether the cameras drew already, at each frame end.
Task AtFrameEnds(std::vector<std::string>* seen, int times) {
    for (int i = 0; i < times; ++i) {
        co_await WaitForEndOfFrame{};
        seen->push_back(std::to_string(Time::frameCount()) + (Camera::Renders().empty() ? " before" : " after"));
    }
}

Task Throws(int* steps) {
    ++*steps;
    co_await WaitForFrames{1};
    ++*steps;
    throw std::runtime_error("task failed");
}

Task Forever(int* steps) {
    for (;;) {
        ++*steps;
        co_await WaitForFrames{1};
    }
}

}  // namespace

TEST_F(TaskTest, WaitsForFramesResumeInTheRightFrame) {
    Frames seen;
    Tasks::Start(NoteFrames(&seen));
    EXPECT_EQ(seen, (Frames{0}));  // runs at once up to its first wait
    driver.RunDeterministic(4, 0.1f);
    EXPECT_EQ(seen, (Frames{0, 1, 3}));
    EXPECT_EQ(Tasks::RunningCount(), 0u);
}

TEST_F(TaskTest, TimedWaitsFollowScaledAndUnscaledTime) {
    Frames scaled, real;
    Time::SetTimeScale(0.5f);
    Tasks::Start(WaitScaled(&scaled, 0.2f));  // 0.05 s of scaled time per frame
    Tasks::Start(WaitReal(&real, 0.2f));      // 0.1 s of real time per frame
    driver.RunDeterministic(5, 0.1f);
    // 0.2 s at 0.05 s per frame takes 4 frames, while the real wait needs only 0.2 / 0.1 = 2.
    EXPECT_EQ(scaled, (Frames{4}));
    EXPECT_EQ(real, (Frames{2}));
}

TEST_F(TaskTest, WaitUntilAndAwaitedTasksChainInOrder) {
    Frames seen;
    bool open = false;
    // The lambda captures nothing: coroutine parameters are copied into the coroutine's frame,
    // while captures would stay in the closure object.
    auto gate = [](bool* flag, Frames* out) -> Task {
        co_await WaitUntil{[flag] { return *flag; }};
        out->push_back(100 + Time::frameCount());
    };
    Tasks::Start(gate(&open, &seen));
    Tasks::Start(Outer(&seen));
    driver.RunDeterministic(2, 0.1f);
    open = true;
    driver.RunDeterministic(1, 0.1f);
    // Inner notes 0 at start and -1 in frame 1, and Outer goes on in that same frame with 1. The
    // gate opens after frame 2, so it passes in frame 3 and notes 103.
    EXPECT_EQ(seen, (Frames{0, -1, 1, 103}));
}

TEST_F(TaskTest, AThrowingTaskIsLoggedAndEndsAlone) {
    int failing = 0, healthy = 0;
    Tasks::Start(Throws(&failing));
    Tasks::Start(Forever(&healthy));
    driver.RunDeterministic(3, 0.1f);
    // One step at the start and one in frame 1, just before the throw.
    EXPECT_EQ(failing, 2);
    // One step at the start plus one in each of 3 frames.
    EXPECT_EQ(healthy, 4);
    EXPECT_EQ(log.Count(LogKind::Exception), 1u);
    EXPECT_TRUE(log.Contains("task failed"));
}

TEST_F(TaskTest, StoppedTasksAndTasksOfDestroyedOwnersNeverResume) {
    int stopped = 0, owned = 0, byComponent = 0;
    const TaskId id = Tasks::Start(Forever(&stopped));
    GameObject* owner = GameObject::Create("owner");
    Tasks::Start(Forever(&owned), owner);
    auto* component = GameObject::Create("c")->AddComponent<Plain>();
    const TaskId componentTask = component->StartTask(Forever(&byComponent));
    driver.RunDeterministic(1, 0.1f);
    Tasks::Stop(id);
    const auto keep = Handle<GameObject>(owner).Lock();  // the memory stays, the object dies
    Object::DestroyNow(owner);
    Object::DestroyNow(component);
    driver.RunDeterministic(3, 0.1f);
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(byComponent, 2);
    EXPECT_FALSE(Tasks::IsRunning(id));
    EXPECT_FALSE(Tasks::IsRunning(componentTask));
    // A destroyed owner is refused with id 0 and the body does not run even to its first wait, so
    // the count stays 2.
    EXPECT_EQ(Tasks::Start(Forever(&owned), keep.get()), 0u);
    EXPECT_EQ(owned, 2);
}

TEST_F(TaskTest, EndOfFrameWaitsResumeAfterTheCamerasDrewEachFrame) {
    GameObject::Create("cam")->AddComponent<Camera>();
    std::vector<std::string> seen;
    Tasks::Start(AtFrameEnds(&seen, 3));
    driver.RunDeterministic(4, 0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 after", "2 after", "3 after"}));
    EXPECT_EQ(Tasks::RunningCount(), 0u);
}
