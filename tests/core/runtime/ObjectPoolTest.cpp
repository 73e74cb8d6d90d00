/*
 * Tests a static pool that keeps one list of returned records per class and hands them out
 * cleared, the latest return first. Ownership moves as std::unique_ptr: GetInstance gives a record
 * away, making one when the list is empty, and ReturnInstance takes it back. Since the pool is
 * shared by the whole process, the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/ObjectPool.h"
#include "platform/engine/LockedQueue.h"
#include "support/LogCapture.h"

using Core::ObjectPool;

namespace {

struct PacketRecord : IClear {
    // Atomic because the worker thread creates records too. It is not reset between tests, so a
    // test compares it with the value it had at the start.
    static inline std::atomic<int> made{0};
    std::string body;
    int cmd = 0;
    PacketRecord() { ++made; }
    void Clear() override {
        body.clear();
        cmd = 0;
    }
};

struct OtherRecord : IClear {
    void Clear() override {}
};

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override { ObjectPool::Clear(); }
    // 8196 is also the limit that the test expecting 8197 kept records relies on.
    void TearDown() override {
        ObjectPool::Clear();
        ObjectPool::maxNum = 8196;
    }
};

}  // namespace

TEST_F(ObjectPoolTest, AReturnedRecordComesBackClearedLastInFirstOut) {
    auto first = ObjectPool::GetInstance<PacketRecord>();
    auto second = ObjectPool::GetInstance<PacketRecord>();
    first->body = "payload";
    first->cmd = 0x1234;
    // The addresses are taken now because the moves below leave both pointers null.
    PacketRecord* const firstRaw = first.get();
    PacketRecord* const secondRaw = second.get();
    ObjectPool::ReturnInstance(std::move(second));
    ObjectPool::ReturnInstance(std::move(first));

    auto again = ObjectPool::GetInstance<PacketRecord>();
    EXPECT_EQ(again.get(), firstRaw);
    EXPECT_TRUE(again->body.empty());
    EXPECT_EQ(again->cmd, 0);
    // The record in again is still held, so the next one out is second, which was returned first.
    EXPECT_EQ(ObjectPool::GetInstance<PacketRecord>().get(), secondRaw);
    // Lists are per class.
    EXPECT_EQ(ObjectPool::Count<OtherRecord>(), 0u);
}

// A return is accepted while the count is not above maxNum, so the one made at 8196 still goes in.
// Of the 8200 returned, the last three are not kept.
TEST_F(ObjectPoolTest, AListKeepsAtMostOneMoreThanMaxNum) {
    for (int i = 0; i < 8200; ++i) ObjectPool::ReturnInstance(std::make_unique<OtherRecord>());
    EXPECT_EQ(ObjectPool::Count<OtherRecord>(), 8197u);
}

// Both returns refer to one object, so deleting the duplicate would leave the list pointing at
// freed memory.
TEST_F(ObjectPoolTest, ReturningARecordTwiceIsReportedAndKeepsOneCopy) {
    citadel::testing::LogCapture capture;
    auto record = ObjectPool::GetInstance<PacketRecord>();
    PacketRecord* const raw = record.get();
    ObjectPool::ReturnInstance(std::move(record));
    // A second owner of the same record, as a caller that kept a pointer would make.
    ObjectPool::ReturnInstance(std::unique_ptr<PacketRecord>(raw));
    EXPECT_TRUE(capture.Contains("ReturnInstance Exists:type=") && capture.Contains("PacketRecord"));
    EXPECT_EQ(ObjectPool::Count<PacketRecord>(), 1u);
}

// AddType succeeds once per class; clearing that class's list also forgets the class, so adding it
// succeeds again.
TEST_F(ObjectPoolTest, NullReturnsAndRepeatedAddTypeAreHandled) {
    citadel::testing::LogCapture capture;
    ObjectPool::ReturnInstance(std::unique_ptr<PacketRecord>());
    EXPECT_EQ(ObjectPool::Count<PacketRecord>(), 0u);
    EXPECT_TRUE(ObjectPool::AddType<OtherRecord>());
    EXPECT_FALSE(ObjectPool::AddType<OtherRecord>());
    EXPECT_EQ(capture.Count(citadel::engine::LogKind::Error), 1u);
    ObjectPool::Clear<OtherRecord>();
    EXPECT_TRUE(ObjectPool::AddType<OtherRecord>());
}

TEST_F(ObjectPoolTest, AWorkerTakesWhileTheMainThreadReturns) {
    // The network client's pattern: records taken on the receive thread,
    // handed over through a locked queue, returned on the main thread.
    constexpr int kRecords = 20000;
    const int madeBefore = PacketRecord::made;
    citadel::engine::LockedQueue<std::unique_ptr<PacketRecord>> queue;
    std::thread worker([&] {
        for (int i = 0; i < kRecords; ++i) {
            auto record = ObjectPool::GetInstance<PacketRecord>();
            // A reused record must arrive with cmd 0. The worker then writes i + 1, which is never
            // 0, so a record that came back uncleared would be noticed.
            EXPECT_EQ(record->cmd, 0);
            record->cmd = i + 1;
            queue.Push(std::move(record));
        }
    });
    int returned = 0;
    while (returned < kRecords) {
        for (auto& record : queue.TakeAll()) {
            ObjectPool::ReturnInstance(std::move(record));
            ++returned;
        }
        std::this_thread::yield();
    }
    // The loop above ends only when all 20000 records have arrived, so the worker has nothing left
    // to push.
    worker.join();
    // How many records the worker had to make depends on how far it ran
    // ahead of the returns; every one comes back, and the list keeps them
    // up to its cap.
    const int made = PacketRecord::made - madeBefore;
    // If the worker made 300 records, all 300 are in the list at the end; if it made 20000, the
    // list holds 8197. Records are dropped only while the list is full, so dropping cannot leave
    // fewer than the cap.
    const auto cap = static_cast<std::size_t>(ObjectPool::maxNum.load()) + 1;
    EXPECT_EQ(ObjectPool::Count<PacketRecord>(), std::min(static_cast<std::size_t>(made), cap));
    EXPECT_LE(made, kRecords);
}
