/*
 * Drives asynchronous scene loads frame by frame and checks what their operation object reports:
 * progress, completion, error, callbacks and the resumption of an awaiting task. A load goes to
 * 0.9, waits there for permission to activate, then finishes in a later frame. Loads requested
 * together run one after another, and an unknown scene yields an operation that is already
 * finished.
 */
#include <memory>

#include "EngineFixture.h"
#include "platform/engine/Operation.h"
#include "platform/engine/Task.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

class OperationTest : public EngineTest {
protected:
    OperationTest() {
        SceneManager::RegisterScene("Battle", [](const Scene&) { GameObject::Create("enemy"); });
    }
};

// The operation is taken by value, so the coroutine holds its own handle while suspended. The
// result goes through a pointer, whose target must outlive the task.
Task AwaitLoad(OperationPtr load, std::int64_t* resumedAt) {
    co_await load;
    *resumedAt = Time::frameCount();
}

TEST_F(OperationTest, ASceneLoadHoldsAtNineTenthsUntilAllowedAndThenActivates) {
    auto load = SceneManager::LoadSceneAsync("Battle");
    load->SetActivateWhenReady(false);
    int calls = 0;
    load->OnDone([&calls] { ++calls; });
    std::int64_t resumedAt = 0;
    Tasks::Start(AwaitLoad(load, &resumedAt));
    EXPECT_FLOAT_EQ(load->progress(), 0.0f);

    driver.RunDeterministic(3, 0.02f);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->done());
    EXPECT_NE(SceneManager::GetActiveScene().name, "Battle");

    load->SetActivateWhenReady(true);
    driver.RunDeterministic(1, 0.02f);
    EXPECT_TRUE(load->done());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(load->error(), "");
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Battle");
    EXPECT_NE(GameObject::Find("enemy"), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(resumedAt, 0) << "the task resumes in the frame after";
    // Three frames were spent held and one activating, so the awaiting task continues in frame 5,
    // one frame later than the OnDone callback.
    driver.RunDeterministic(1, 0.02f);
    EXPECT_EQ(resumedAt, 5);
}

TEST_F(OperationTest, AllowedLoadsRunOverTwoFramesOneAfterAnother) {
    SceneManager::RegisterScene("Camp");
    auto first = SceneManager::LoadSceneAsync("Battle");
    auto second = SceneManager::LoadSceneAsync("Camp");
    // Frame 1 brings the first load to 0.9 and frame 2 completes it. The second stays at 0
    // meanwhile and takes frames 3 and 4.
    driver.RunDeterministic(1, 0.02f);
    EXPECT_FLOAT_EQ(first->progress(), 0.9f);
    EXPECT_FLOAT_EQ(second->progress(), 0.0f);
    driver.RunDeterministic(1, 0.02f);
    EXPECT_TRUE(first->done());
    EXPECT_FALSE(second->done());
    driver.RunDeterministic(2, 0.02f);
    EXPECT_TRUE(second->done());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Camp");
}

TEST_F(OperationTest, AnUnknownSceneGivesAnOperationDoneWithItsError) {
    auto load = SceneManager::LoadSceneAsync("Nowhere");
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->done());
    EXPECT_NE(load->error().find("Nowhere"), std::string::npos);
    EXPECT_EQ(log.Count(LogKind::Error), 1u);
    bool called = false;
    load->OnDone([&called] { called = true; });
    EXPECT_TRUE(called) << "a listener added after the end is called at once";
}

TEST_F(OperationTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
    auto load = SceneManager::LoadSceneAsync("Battle");
    bool second = false;
    // The unary plus turns the captureless lambda into a plain function pointer. This listener is
    // added first, so the flag set by the next one proves that the exception did not end the round
    // of calls.
    load->OnDone(citadel::Callback<>(+[] { throw std::runtime_error("listener broke"); }));
    load->OnDone([&second] { second = true; });
    driver.RunDeterministic(2, 0.02f);
    EXPECT_TRUE(load->done());
    EXPECT_TRUE(second);
    EXPECT_TRUE(log.Contains("listener broke"));
}

}  // namespace
