/*
 * Exercises a list of callbacks that is called in passes: the order of calls, removal by equality,
 * and changes made while a pass is running. Call works on the entries present when it starts, so a
 * callback may add, remove or clear without disturbing the current pass. CallAndClear empties the
 * list as well, yet keeps what was added meanwhile. Most tests log the names of the callbacks that
 * ran and compare that sequence.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/FunctionList.h"
#include "support/LogCapture.h"

using GameFramework::FunctionList;
using Callback = citadel::Callback<float>;

namespace {

// The callbacks it hands out capture this, so a recorder must stay at its address for as long as a
// list may call them.
struct Recorder {
    std::vector<std::string> calls;
    Callback Named(const std::string& name) {
        return Callback([this, name](float) { calls.push_back(name); });
    }
};

}  // namespace

TEST(FunctionList, AnUnusedListIsEmptyAndRemovesNothing) {
    FunctionList<float> list;
    EXPECT_FALSE(list.Remove(Callback([](float) {})));
    EXPECT_TRUE(list.IsEmpty());
    list.Add(Callback([](float) {}));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    // Nothing is asserted here; the test passes if a pass over a cleared list simply returns.
    list.Call(1.0f);
}

TEST(FunctionList, CallsEntriesInOrderOfAdditionWithDuplicates) {
    FunctionList<float> list;
    std::vector<float> got;
    const Callback a([&](float v) { got.push_back(v); });
    const Callback b([&](float v) { got.push_back(v * 10); });
    list.Add(a);
    list.Add(b);
    list.Add(a);
    list.Call(2.0f);
    EXPECT_EQ(got, (std::vector<float>{2, 20, 2}));
    // Removal takes the first equal entry only.
    EXPECT_TRUE(list.Remove(a));
    got.clear();
    list.Call(1.0f);
    // The list is now b, a, which gives 1 * 10 and then 1. Removing the last a instead would have
    // left a, b and given {1, 10}.
    EXPECT_EQ(got, (std::vector<float>{10, 1}));
}

TEST(FunctionList, ChangesDuringAPassFollowTheSnapshot) {
    FunctionList<float> list;
    Recorder rec;
    const Callback late = rec.Named("late");
    const Callback added = rec.Named("added");
    // Declared before it is assigned so that the lambda can capture it by reference; when the pass
    // runs it holds the callback that Remove has to find.
    Callback self;
    self = Callback([&](float) {
        rec.calls.push_back("self");
        list.Remove(self);      // a function removing itself
        list.Remove(late);      // an entry later in the snapshot still runs now
        list.Add(added);        // runs from the next pass on
    });
    list.Add(self);
    list.Add(late);

    list.Call(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"self", "late"}));
    rec.calls.clear();
    list.Call(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"added"}));
}

// The second entry still runs although the first has already emptied the list, and nothing is left
// afterwards.
TEST(FunctionList, AClearDuringAPassDoesNotCutThePassShort) {
    FunctionList<float> list;
    Recorder rec;
    list.Add(Callback([&](float) { list.Clear(); }));
    list.Add(rec.Named("second"));
    list.Call(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(list.IsEmpty());
}

// The thrown int is not a std::exception, so catching only that type would let it escape. Each
// throw logs one error, and the throwing entries stay in the list, hence a count of 3.
TEST(FunctionList, AThrowingEntryIsLoggedAndThePassGoesOn) {
    citadel::testing::LogCapture capture;
    FunctionList<float> list;
    Recorder rec;
    list.Add(Callback([](float) { throw std::runtime_error("boom in update"); }));
    list.Add(Callback([](float) { throw 42; }));
    list.Add(rec.Named("after"));
    list.Call(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(capture.Contains("boom in update"));
    EXPECT_EQ(capture.Count(citadel::engine::LogKind::Error), 2u);
    EXPECT_EQ(list.GetCount(), 3u);
}

// Clearing after the pass would lose the callback that the first entry adds. It is neither called
// in this pass nor dropped, so it is the one entry left for the next.
TEST(FunctionList, CallAndClearCallsOnceAndKeepsAdditionsForALaterPass) {
    FunctionList<float> list;
    Recorder rec;
    const Callback added = rec.Named("added");
    list.Add(Callback([&](float) {
        rec.calls.push_back("first");
        list.Add(added);
    }));
    list.Add(rec.Named("second"));
    list.CallAndClear(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(list.GetCount(), 1u);
    rec.calls.clear();
    list.CallAndClear(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"added"}));
    EXPECT_TRUE(list.IsEmpty());
}

// Two separate Bind results are equal when target and method are the same, so a caller need not
// keep the callback it added.
TEST(FunctionList, BoundMethodsAreRemovedByEquality) {
    struct Target {
        int hits = 0;
        void OnFrame(float) { ++hits; }
    } target;
    FunctionList<float> list;
    list.Add(Callback::Bind(&target, &Target::OnFrame));
    EXPECT_TRUE(list.Remove(Callback::Bind(&target, &Target::OnFrame)));
    list.Call(0.0f);
    EXPECT_EQ(target.hits, 0);
}

TEST(FunctionList, ACopyChangesApartFromItsOriginal) {
    FunctionList<float> original;
    Recorder rec;
    original.Add(rec.Named("a"));
    FunctionList<float> copy = original;
    copy.Add(rec.Named("b"));
    EXPECT_EQ(original.GetCount(), 1u);
    EXPECT_EQ(copy.GetCount(), 2u);
    original.Call(0.0f);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"a"}));
}
