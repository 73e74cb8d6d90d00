/*
 * Pins down the frame at which the main thread sees what a background worker hands over.
 * BackgroundWork::Begin(n) gives a ticket due in n frames; a worker passes callbacks to it with
 * Finish or Report, and they run inside a later frame of the driver, which is why they can read
 * Time::frameCount(). RunDeterministic holds a result until its due frame and waits there for a
 * slow worker, while RunFrame delivers what has already arrived.
 */
#include <chrono>
#include <future>
#include <thread>

#include "EngineFixture.h"
#include "platform/engine/BackgroundWork.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;
using namespace std::chrono_literals;

namespace {

class BackgroundWorkTest : public EngineTest {
protected:
    // A worker that finishes after `delay`, recording the frame at which the
    // main thread sees its result.
    std::thread Worker(WorkTicketPtr ticket, std::chrono::milliseconds delay) {
        return std::thread([ticket = std::move(ticket), delay, this] {
            std::this_thread::sleep_for(delay);
            ticket->Finish([this] { seenAt = Time::frameCount(); });
        });
    }

    std::int64_t seenAt = -1;
};

TEST_F(BackgroundWorkTest, DeterministicRunsSeeAResultAtItsDueFrameHoweverFastTheWorker) {
    struct Case {
        std::int64_t frames;
        std::chrono::milliseconds delay;
    };
    for (const Case c : {Case{1, 0ms}, Case{3, 0ms}, Case{1, 40ms}, Case{3, 40ms}}) {
        // The frame count must start again from zero, because seenAt is compared with c.frames as
        // an absolute frame number.
        ResetEngine();
        seenAt = -1;
        std::thread worker = Worker(BackgroundWork::Begin(c.frames), c.delay);
        // Joining first makes the result ready before frame 1, so Case{3, 0ms} shows that it is
        // held back until frame 3. In the 40 ms cases the worker is still asleep when the run
        // starts, so the due frame has to wait for it.
        if (c.delay == 0ms) worker.join();  // finished before the first frame
        driver.RunDeterministic(5, 0.02f);
        if (worker.joinable()) worker.join();
        EXPECT_EQ(seenAt, c.frames) << "frames " << c.frames << ", delay " << c.delay.count() << " ms";
    }
    EXPECT_EQ(log.Count(LogKind::Warning), 0u);
}

TEST_F(BackgroundWorkTest, RealTimeFramesSeeAResultAtTheFirstFrameAfterItArrived) {
    Worker(BackgroundWork::Begin(3), 0ms).join();
    driver.RunFrame(0.02f);
    EXPECT_EQ(seenAt, 1);
}

TEST_F(BackgroundWorkTest, OnlyTheLatestReportIsSeenAndDeterministicRunsHoldReportsToo) {
    auto ticket = BackgroundWork::Begin(2);
    std::vector<int> reports;
    ticket->Report([&reports] { reports.push_back(1); });
    ticket->Report([&reports] { reports.push_back(2); });
    driver.RunDeterministic(1, 0.02f);
    EXPECT_TRUE(reports.empty()) << "held until frame 2";
    driver.RunDeterministic(1, 0.02f);
    EXPECT_EQ(reports, std::vector<int>{2});
    ticket->Report([&reports] { reports.push_back(3); });
    driver.RunFrame(0.02f);
    EXPECT_EQ(reports, (std::vector<int>{2, 3}));
    // The callbacks refer to `reports`, which is declared after the ticket and so destroyed before
    // it; the ticket is given up while the vector still exists.
    ticket.reset();
}

TEST_F(BackgroundWorkTest, WorkGivenUpWithoutAResultHoldsNoFrameBack) {
    auto ticket = BackgroundWork::Begin(1);
    EXPECT_EQ(BackgroundWork::OutstandingCount(), 1u);
    ticket.reset();
    EXPECT_TRUE(BackgroundWork::AwaitDue(1, 0ns));
    driver.RunDeterministic(1, 0.02f);
    EXPECT_EQ(BackgroundWork::OutstandingCount(), 0u);
}

TEST_F(BackgroundWorkTest, AWaitThatHitsTheCapIsLoggedAndTheWorkIsSeenWhenItFinishes) {
    // With no waiting allowed, frame 1 goes on without the worker, which stays blocked on the
    // promise until release.
    FrameDriver::SetBackgroundWaitCap(0ns);
    std::promise<void> release;
    auto ticket = BackgroundWork::Begin(1);
    std::thread worker([ticket, gate = release.get_future(), this]() mutable {
        gate.wait();
        ticket->Finish([this] { seenAt = Time::frameCount(); });
    });
    driver.RunDeterministic(2, 0.02f);
    EXPECT_EQ(seenAt, -1);
    EXPECT_TRUE(log.Contains("frame 1: 1 background job(s) due by now still running")) << "the wait is logged";
    release.set_value();
    // The join guarantees that Finish has been called before frame 3 begins.
    worker.join();
    driver.RunDeterministic(1, 0.02f);
    EXPECT_EQ(seenAt, 3) << "late work is seen at the first frame after it finished";
}

TEST_F(BackgroundWorkTest, WorkIsGivenFramesByItsSize) {
    EXPECT_EQ(BackgroundWork::FramesForBytes(0), 1);
    // 32u << 20 is 33554432 bytes: one byte less still gets a single frame, and the exact size
    // gets a second.
    EXPECT_EQ(BackgroundWork::FramesForBytes((32u << 20) - 1), 1);
    EXPECT_EQ(BackgroundWork::FramesForBytes(32u << 20), 2);
}

}  // namespace
