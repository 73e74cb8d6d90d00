/*
 * Checks the engine's small building blocks without an engine fixture: callback equality, number
 * conversion and formatting, path normalizing, UTF-16 counting, settings parsing and the log. Most
 * tests feed literal inputs to a function and compare the results. The log tests work on state
 * shared by the whole process, so what they switch off or register has to be put back before they
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "platform/engine/BuildSettings.h"
#include "platform/engine/Callback.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/SafePath.h"
#include "platform/engine/Utf16.h"
#include "support/LogCapture.h"

using namespace citadel;
using namespace citadel::engine;

namespace {
int g_calls = 0;
void FreeTarget(int v) { g_calls += v; }
// Add and Other share a signature, so callbacks bound to the same object differ in nothing but the
// member function.
struct Counter {
    int total = 0;
    void Add(int v) { total += v; }
    void Other(int v) { total -= v; }
};
}  // namespace

TEST(Callback, EqualityFollowsTargetAndFunction) {
    Counter a, b;
    EXPECT_EQ(Callback<int>::Bind(&a, &Counter::Add), Callback<int>::Bind(&a, &Counter::Add));
    EXPECT_NE(Callback<int>::Bind(&a, &Counter::Add), Callback<int>::Bind(&b, &Counter::Add));
    EXPECT_NE(Callback<int>::Bind(&a, &Counter::Add), Callback<int>::Bind(&a, &Counter::Other));
    EXPECT_EQ(Callback<int>(&FreeTarget), Callback<int>(&FreeTarget));

    // Two lambda expressions have distinct closure types even when their text is the same, so
    // equality comes from copying the callback, not from what the lambda does.
    Callback<int> lambda([](int) {});
    Callback<int> copy = lambda;
    EXPECT_EQ(lambda, copy);
    EXPECT_NE(lambda, Callback<int>([](int) {}));

    int state = 0;
    // The two lambdas differ in type, yet the callbacks are equal: the pair of &state and 42
    // decides.
    auto x = Callback<int>::FromIdentity([](int) {}, &state, 42);
    auto y = Callback<int>::FromIdentity([](int) {}, &state, 42);
    EXPECT_EQ(x, y);
    EXPECT_EQ(Callback<int>(), Callback<int>(nullptr));
}

TEST(Callback, EmptyCallbackDoesNothing) {
    Callback<int> empty;
    EXPECT_FALSE(empty);
    empty(3);
    Counter c;
    auto bound = Callback<int>::Bind(&c, &Counter::Add);
    bound(5);
    EXPECT_EQ(c.total, 5);
}

TEST(Numbers, FloatToInt32FollowsTheManagedRule) {
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Values in range are cut toward zero, so -1.9 gives -1. NaN, the infinities and anything out
    // of range give the minimum instead of saturating: 2147483648.0, one above the maximum,
    // becomes -2147483648.
    struct Case { double in; std::int32_t out; } cases[] = {
        {1.9, 1}, {-1.9, -1}, {2147483647.0, 2147483647}, {2147483648.0, min},
        {-2147483648.0, min}, {-2147483649.0, min}, {std::nan(""), min},
        {std::numeric_limits<double>::infinity(), min}, {-std::numeric_limits<double>::infinity(), min},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToInt32(c.in), c.out) << c.in;
}

TEST(Numbers, ParsesWholeTextsInTheCLocale) {
    EXPECT_EQ(ParseInt32("42"), 42);
    EXPECT_EQ(ParseInt32("-7"), -7);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("4 2"));
    // One more than the largest 32-bit value is refused rather than wrapped.
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32("+-1"));
    EXPECT_EQ(ParseDouble("0.5"), 0.5);
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    EXPECT_EQ(FormatFixed(0.125, 2), "0.12");  // exact half rounds to even
    // 0.375 is also exact in binary; between 0.37 and 0.38 the even last digit is 8, so this half
    // goes up.
    EXPECT_EQ(FormatFixed(0.375, 2), "0.38");
}

TEST(SafePath, RefusesPathsThatLeaveTheirRoot) {
    // A ".." segment is refused even where the path would stay inside, as in "a/../b", while dots
    // within a name, as in "a..b", are kept. The empty path is a valid result, distinct from a
    // refusal.
    struct Case { const char* in; std::optional<std::string> out; } cases[] = {
        {"a/b/c", "a/b/c"}, {"./a//b/", "a/b"}, {"", ""}, {"..", std::nullopt},
        {"a/../b", std::nullopt}, {"/etc/passwd", std::nullopt}, {"C:/x", std::nullopt},
        {"a\\b", std::nullopt}, {"a..b/c", "a..b/c"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeRelative(c.in), c.out) << c.in;
    EXPECT_EQ(NormalizeRelative("a\\b", Backslash::Separator), "a/b");
    EXPECT_EQ(NormalizeRelative("..\\x", Backslash::Separator), std::nullopt);
    EXPECT_EQ(SafeJoin("/root/", "x/y"), "/root/x/y");
    // An empty path normalizes successfully, but joining refuses it, so the result cannot be the
    // root itself.
    EXPECT_EQ(SafeJoin("/root", ""), std::nullopt);
    EXPECT_TRUE(IsUnder("/a/b", "/a/b/c"));
    // "/a/b" is a textual prefix of "/a/bc", so the comparison has to respect segment boundaries.
    EXPECT_FALSE(IsUnder("/a/b", "/a/bc"));
}

TEST(Utf16, CountsCodeUnitsAsTheManagedRuntime) {
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("\xE4\xB8\xAD"), 1u);       // U+4E2D
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);   // U+1F600
    // A byte that is not valid UTF-8 still counts as one unit.
    EXPECT_EQ(Utf16Length("\xFF"), 1u);
    // The 1, 3 and 4 byte sequences become 1, 1 and 2 code units, the last a surrogate pair that
    // must be joined again on the way back.
    const std::string mixed = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(mixed)), mixed);
}

TEST(BuildSettings, ParsesKeyValueLines) {
    std::map<std::string, std::string, std::less<>> out;
    // Covers a comment, blanks around key and value, a CRLF ending, an empty line and an empty
    // value, which is accepted.
    EXPECT_TRUE(BuildSettings::Parse("# c\n a = b \r\n\nx=\n", out));
    EXPECT_EQ(out["a"], "b");
    EXPECT_EQ(out["x"], "");
    std::string why;
    EXPECT_FALSE(BuildSettings::Parse("novalue\n", out, &why));
    EXPECT_NE(why.find("line 1"), std::string::npos);
}

TEST(BuildSettings, DevelopmentDefaultsShipBesideTheExecutable) {
    EXPECT_EQ(BuildSettings::Get("client_secret").size(), 32u);
    EXPECT_FALSE(BuildSettings::Get("packet_key_modulus").empty());
}

TEST(EngineLog, WorkerLinesReachListenersOnlyWhenDrainedOnTheMainThread) {
    citadel::testing::LogCapture capture;
    // The join ensures the line was logged before the first check, so its absence there comes from
    // queueing and not from timing.
    std::thread([] { EngineLog::LogWarning("from worker"); }).join();
    EXPECT_FALSE(capture.Contains("from worker"));
    EngineLog::DeliverQueued();
    EXPECT_TRUE(capture.Contains("from worker"));
}

TEST(EngineLog, ADisabledLogDropsLinesAndRemovedListenersHearNothing) {
    std::vector<std::string> heard;
    const auto id = EngineLog::AddListener(
        [&heard](const std::string& message, const std::string&, LogKind kind) {
            heard.push_back(std::string(LogKindName(kind)) + ":" + message);
        });
    EngineLog::SetConsoleEcho(false);
    EngineLog::LogError("one");
    EngineLog::SetEnabled(false);
    EngineLog::LogError("dropped");
    EXPECT_FALSE(EngineLog::IsEnabled());
    // The log is enabled again before the listener is removed, so "unheard" is missing because of
    // the removal alone. The removal also has to come before `heard`, which the listener refers
    // to, goes out of scope.
    EngineLog::SetEnabled(true);
    EngineLog::RemoveListener(id);
    EngineLog::Log("unheard");
    EngineLog::SetConsoleEcho(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"Error:one"}));
}
