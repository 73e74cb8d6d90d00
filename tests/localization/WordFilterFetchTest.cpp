// The filters' fetch lifecycle against a real HTTP server on 127.0.0.1,
// polled by the tick manager as the frame hub would.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "localization/ForbidString.h"
#include "localization/SensitiveString.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

using namespace GameFramework;
using Common::Utils::Tick;
using Common::Utils::TickManager;

namespace {

// Tick passes, as the frame hub runs them, until `done` holds; the transfer
// itself happens on the HTTP worker thread.
bool PumpUntil(const std::function<bool()>& done) {
    // Update runs on the calling thread, one 16 ms step per poll, before the condition is tested.
    // After five seconds the result is false, so a lost transfer fails the test instead of hanging
    // it.
    return citadel::testing::WaitFor([&] {
        TickManager::GetIns().Update(0.016f);
        return done();
    }, std::chrono::seconds(5));
}

}  // namespace

// Three fetches on one filter: a good list, a 404, then a different list. The text is masked after
// each to show which list is in force.
TEST(WordFilterFetch, AnErrorStatusKeepsTheOldListAndASecondFetchReplacesIt) {
    citadel::testing::LogCapture capture;
    citadel::testing::HttpTestServer server;
    server.Put("/words.txt", "bad\nugly");
    auto filter = Tick::New<SensitiveString>();

    filter->ReqSensitiveConfig(server.Url("/words.txt"));
    ASSERT_TRUE(PumpUntil([&] { return filter->IsSensitiveConfigInit(); }));
    EXPECT_EQ(filter->Replace("a bad ugly day"), "a *** **** day");

    citadel::testing::HttpFault notFound;
    notFound.status = 404;
    server.SetFault("/words.txt", notFound);
    filter->ReqSensitiveConfig(server.Url("/words.txt"));
    // A failed fetch leaves no mark on the list, so its end is recognised by the filter leaving
    // the tick manager.
    ASSERT_TRUE(PumpUntil([&] { return !TickManager::GetIns().IsRegister(filter.get()); }));
    EXPECT_EQ(filter->Replace("a bad ugly day"), "a *** **** day");

    server.ClearFaults();
    server.Put("/words.txt", "day");
    filter->ReqSensitiveConfig(server.Url("/words.txt"));
    // The init flag has been true since the first fetch and cannot signal this one, so the wait is
    // on the new result. That "bad" is no longer masked shows the list was replaced, not extended.
    ASSERT_TRUE(PumpUntil([&] { return filter->Replace("a bad day") == "a bad ***"; }));
}

TEST(WordFilterFetch, ABadPatternKeepsTheOldListAndDoesNotWedgeTheNextFetch) {
    citadel::testing::LogCapture capture;
    citadel::testing::HttpTestServer server;
    server.Put("/forbid.txt", "1,spam\\d+");
    auto filter = Tick::New<ForbidString>();

    filter->ReqForbidConfig(server.Url("/forbid.txt"));
    ASSERT_TRUE(PumpUntil([&] { return filter->IsForbidConfigInit(); }));
    EXPECT_TRUE(filter->IsForbid("spam42"));

    // The download succeeds this time; it is compiling the pattern that fails, and the earlier
    // pattern stays in force.
    server.Put("/forbid.txt", "1,(unclosed");
    filter->ReqForbidConfig(server.Url("/forbid.txt"));
    ASSERT_TRUE(PumpUntil([&] { return !TickManager::GetIns().IsRegister(filter.get()); }));
    EXPECT_TRUE(filter->IsForbid("spam42"));
    EXPECT_EQ(capture.Count(citadel::engine::LogKind::Error), 1u);

    server.Put("/forbid.txt", "1,scam");
    filter->ReqForbidConfig(server.Url("/forbid.txt"));
    ASSERT_TRUE(PumpUntil([&] { return filter->IsForbid("scam"); }));
    EXPECT_FALSE(filter->IsForbid("spam42"));
    // A forbidden match shrinks to one asterisk, whereas SensitiveString writes one per character.
    EXPECT_EQ(filter->Replace("a scam"), "a *");
}

TEST(SensitiveString, AFortyCharacterWordGrowsTheMaskTableTo65) {
    auto filter = Tick::New<SensitiveString>();
    // With no list loaded the text passes through unchanged.
    EXPECT_EQ(filter->Replace("unchanged"), "unchanged");
    const std::string word(40, 'w');
    EXPECT_TRUE(filter->InitSensitiveString(word));
    // Loading a long word does not grow the table. The first Replace that needs 40 asterisks does,
    // and it goes to 65 rather than just 40.
    EXPECT_EQ(filter->starArrayCount, 32);
    EXPECT_EQ(filter->Replace("<" + word + ">"), "<" + std::string(40, '*') + ">");
    EXPECT_EQ(filter->starArrayCount, 65);
    filter->isValid = false;
}

TEST(ForbidString, AListWhoseOnlyLineHasNoCommaCountsAsFetchedAndForbidsNothing) {
    auto filter = Tick::New<ForbidString>();
    EXPECT_FALSE(filter->IsForbid("anything"));
    // The parse succeeds although it yields no pattern, so the filter counts as initialised and
    // matches nothing, not even the line itself.
    EXPECT_TRUE(filter->ParseList("no comma here"));
    EXPECT_TRUE(filter->IsForbidConfigInit());
    EXPECT_FALSE(filter->IsForbid("no comma here"));
    filter->isValid = false;
}
