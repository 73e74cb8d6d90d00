// Util's word-filter entry points: the index rules and the answers before
// any list exists, with lists fetched from a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "WordFilterState.h"
#include "core/runtime/Tick.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "util/Util.h"

namespace {

class UtilWordFilters : public ::testing::Test {
protected:
    void SetUp() override { citadel::testing::ResetWordFilters(); }
    void TearDown() override { citadel::testing::ResetWordFilters(); }

    // Tick passes, as the frame hub runs them, until `done` holds.
    static bool PumpUntil(const std::function<bool()>& done) {
        // Each poll runs one 16 ms tick and then asks `done`, for at most five seconds. Filters
        // waiting for a fetch poll from the tick pass, so sleeping alone would not bring a list
        // in.
        return citadel::testing::WaitFor([&] {
            Common::Utils::TickManager::GetIns().Update(0.016f);
            return done();
        }, std::chrono::seconds(5));
    }

    citadel::testing::LogCapture capture;
    citadel::testing::HttpTestServer server;
};

}  // namespace

TEST_F(UtilWordFilters, AnswerAsIfNoListExistedBeforeAnyFetch) {
    EXPECT_FALSE(Util::IsStringForbid("spam", 3));
    EXPECT_FALSE(Util::IsStringForbid("spam", -1));
    EXPECT_FALSE(Util::IsForbidConfigInit());
    EXPECT_FALSE(Util::IsSensitiveConfigInit());
    EXPECT_EQ(Util::ReplaceSensitiveString("a bad word"), "a bad word");
    EXPECT_EQ(Util::sensitiveStr, nullptr);
}

TEST_F(UtilWordFilters, AnIndexBeyondTheListsAppendsAtTheNextFreeIndex) {
    server.Put("/a.txt", "1,spam\\d*");
    server.Put("/b.txt", "1,scam");

    // Index 3 lies past the end of the empty list, so the filter lands at index 0 and index 3
    // stays without one.
    Util::ReqForbidConfig(server.Url("/a.txt"), 3);
    ASSERT_EQ(Util::forbidList.size(), 1u);
    ASSERT_TRUE(PumpUntil([] { return Util::IsForbidConfigInit(0); }));
    EXPECT_TRUE(Util::IsStringForbid("spam42", 0));
    EXPECT_FALSE(Util::IsForbidConfigInit(3));

    // A negative index appends too: with one filter present, -7 becomes index 1.
    Util::ReqForbidConfig(server.Url("/b.txt"), -7);
    ASSERT_EQ(Util::forbidList.size(), 2u);
    ASSERT_TRUE(PumpUntil([] { return Util::IsForbidConfigInit(1); }));
    EXPECT_TRUE(Util::IsStringForbid("a scam", 1));
    EXPECT_FALSE(Util::IsStringForbid("a scam", 0));

    // An existing index is refreshed in place.
    server.Put("/b.txt", "1,fraud");
    Util::ReqForbidConfig(server.Url("/b.txt"), 1);
    ASSERT_EQ(Util::forbidList.size(), 2u);
    // Waits for the new word itself, since IsForbidConfigInit(1) already held after the first
    // fetch and could not show that the second text has arrived.
    ASSERT_TRUE(PumpUntil([] { return Util::IsStringForbid("fraud", 1); }));
    EXPECT_FALSE(Util::IsStringForbid("a scam", 1));
}

TEST_F(UtilWordFilters, TheSensitiveListIsMadeOnFirstUseAndMasksSequentially) {
    // Words are masked in list order: "bad" turns "a bad word" into "a *** word", after which "bad
    // word" no longer matches.
    EXPECT_TRUE(Util::InitSensitiveString("bad\nbad word"));
    EXPECT_TRUE(Util::IsSensitiveConfigInit());
    EXPECT_EQ(Util::ReplaceSensitiveString("a bad word"), "a *** word");

    server.Put("/words.txt", "bad word\nbad");
    Util::ReqSensitiveConfig(server.Url("/words.txt"));
    // With the order reversed, "bad word" is masked first and its eight characters become eight
    // stars. Until the new list arrives, the old answer "a *** word" keeps the loop going.
    ASSERT_TRUE(PumpUntil([] { return Util::ReplaceSensitiveString("a bad word") == "a ********"; }));
}
