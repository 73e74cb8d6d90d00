/*
 * Checks that engine messages, addressed by object name and message name, wait in a queue until a
 * frame runs and are resolved at that moment. One test sends from a second thread and looks at
 * which thread the listener runs on. The other changes the receivers between sending and the
 * frame, so that delivery has to cope with names that no longer match.
 */
#include "platform/engine/Messages.h"

#include <gtest/gtest.h>

#include <thread>

#include "EngineFixture.h"
#include "platform/engine/GameObject.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

using MessagesTest = EngineTest;

TEST_F(MessagesTest, AMessageFromAnotherThreadIsDeliveredOnTheMainThreadNextFrame) {
    GameObject* receiver = GameObject::Create("Bridge");
    std::vector<std::string> got;
    const auto mainThread = std::this_thread::get_id();
    bool onMain = false;
    Messages::Listen(receiver, "OnResult", citadel::Callback<const std::string&>([&](const std::string& arg) {
                         got.push_back(arg);
                         onMain = std::this_thread::get_id() == mainThread;
                     }));
    // Joining before the check guarantees that the send has finished, so an empty list means the
    // message is queued, and no two threads touch the list at once.
    std::thread([] { Messages::SendMessage("Bridge", "OnResult", "ok:1"); }).join();
    EXPECT_TRUE(got.empty()) << "nothing is delivered on the sending thread";
    driver.RunFrame(0.1f);
    EXPECT_EQ(got, std::vector<std::string>{"ok:1"});
    EXPECT_TRUE(onMain);
}

TEST_F(MessagesTest, MessagesForAGoneRenamedOrDeafReceiverAreDroppedWithALogLine) {
    GameObject* gone = GameObject::Create("Gone");
    GameObject* renamed = GameObject::Create("Old");
    GameObject::Create("Deaf");
    int calls = 0;
    const citadel::Callback<const std::string&> count([&](const std::string&) { ++calls; });
    Messages::Listen(gone, "Ping", count);
    Messages::Listen(renamed, "Ping", count);
    Messages::SendMessage("Gone", "Ping", "");
    Messages::SendMessage("Old", "Ping", "");
    Messages::SendMessage("Deaf", "Ping", "");
    // All three messages were sent while their receivers existed under those names. Changing the
    // objects before the frame shows that the name is looked up at delivery.
    Object::DestroyNow(gone);
    renamed->SetName("New");
    driver.RunFrame(0.1f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains("message to Gone.Ping dropped: no active object has that name"));
    EXPECT_TRUE(log.Contains("message to Old.Ping dropped"));
    EXPECT_TRUE(log.Contains("message to Deaf.Ping dropped: the object takes no messages of that name"));
    // The listener belongs to the object, not to its old name, so it answers under the new one.
    Messages::SendMessage("New", "Ping", "");
    driver.RunFrame(0.1f);
    EXPECT_EQ(calls, 1);
}
