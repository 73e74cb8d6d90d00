// The native side: absent on a desktop host, simulated for the phone paths,
// with messages to named scene objects delivered on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/java/NativeBridge.h"
#include "platform/java/SimulatedDevice.h"
#include "support/LogCapture.h"

namespace {

using namespace citadel;
using java::NativeBridge;
using java::NativeError;
using java::NativeSide;
using java::NativeValue;

// Records what the bridge delivers as "method:message", so a test can compare both parts in one
// string. With destroySelf set, it asks for its own object's destruction from inside the handler,
// after the message is recorded.
class Listener final : public engine::Component, public java::NativeMessageReceiver {
public:
    std::vector<std::string> received;
    bool destroySelf = false;

protected:
    void OnNativeMessage(std::string_view method, const std::string& message) override {
        received.push_back(std::string(method) + ":" + message);
        if (destroySelf) engine::Object::Destroy(gameObject());
    }
};

// The engine is reset before and after a test, and the bridge afterwards, so a simulated side or
// recorded calls do not reach the next test.
class NativeBridgeTest : public ::testing::Test {
protected:
    NativeBridgeTest() { engine::ResetEngine(); }
    ~NativeBridgeTest() override {
        NativeBridge::Reset();
        engine::ResetEngine();
    }
    citadel::testing::LogCapture log;
};

TEST_F(NativeBridgeTest, ADesktopHostHasNothingToCallAndRecordsNothing) {
    NativeBridge::Reset();
    EXPECT_FALSE(NativeBridge::HasActivity());
    EXPECT_THROW(NativeBridge::CallActivity("GetSdkInitSuccess"), NativeError);
    EXPECT_THROW(NativeBridge::CallStatic(java::kNotifierClass, "CancelNotification", {1}), NativeError);
    // A call that throws for want of a native side leaves no entry in the record.
    EXPECT_TRUE(NativeBridge::Calls().empty());
}

TEST_F(NativeBridgeTest, TheSimulatedDeviceRecordsEveryCallWithItsConvertedArguments) {
    NativeBridge::SetSide(NativeSide::Simulated);
    EXPECT_EQ(NativeBridge::CallActivity("GetSdkInitSuccess"), NativeValue(true));
    // The argument is an explicit 32-bit integer because the notifier checks types; the string "7"
    // is refused further down.
    NativeBridge::CallStatic(java::kNotifierClass, "CancelNotification", {std::int32_t{7}});
    ASSERT_EQ(NativeBridge::Calls().size(), 2u);
    EXPECT_EQ(NativeBridge::Calls()[0].ToString(), "activity.GetSdkInitSuccess()");
    EXPECT_EQ(NativeBridge::Calls()[1].ToString(), "com.plov.plugins.LocalNotifier.CancelNotification(7)");

    EXPECT_THROW(NativeBridge::CallActivity("noSuchMethod"), NativeError);
    EXPECT_THROW(NativeBridge::CallStatic("com.example.Missing", "X"), NativeError);
    EXPECT_THROW(NativeBridge::CallStatic(java::kNotifierClass, "CancelNotification", {std::string("7")}), NativeError)
        << "a plug-in checks its argument types";
}

TEST_F(NativeBridgeTest, CallStringMethodRoutesToARegisteredClassAndAnswersEmptyOtherwise) {
    NativeBridge::SetSide(NativeSide::Simulated);
    java::NativeClass echo("com.example.Echo");
    echo.StaticMethod("Upper", [](const std::vector<NativeValue>& args) -> NativeValue {
        std::string text = java::AsText(args.at(0));
        // The cast to unsigned char matters because std::toupper is undefined for negative values,
        // which a plain char may hold.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    });
    NativeBridge::RegisterClass(std::move(echo));
    // Passes a class name, a method name and a text to the activity's callStringMethod. The routed
    // method receives the text as its first argument, so Upper turns {"a":1} into {"A":1}. An
    // unknown method or class answers with an empty string instead of throwing.
    const auto call = [](const char* cls, const char* method) {
        return java::AsText(NativeBridge::CallActivity("callStringMethod", {std::string(cls), std::string(method),
                                                                            std::string("{\"a\":1}")}));
    };
    EXPECT_EQ(call("com.example.Echo", "Upper"), "{\"A\":1}");
    EXPECT_EQ(call("com.example.Echo", "Lower"), "");
    EXPECT_EQ(call("com.example.Nobody", "Upper"), "");
}

TEST_F(NativeBridgeTest, MessagesReachTheNamedObjectOnTheMainThreadAndAreDroppedWhenItIsGone) {
    auto* go = engine::GameObject::Create("Receiver");
    auto* listener = go->AddComponent<Listener>();
    NativeBridge::SendMessage("Receiver", "OnMessage", "one");
    NativeBridge::SendMessage("Missing", "OnMessage", "two");
    EXPECT_TRUE(listener->received.empty()) << "nothing is delivered before the main thread drains";
    // The result counts messages that reached a receiver: two were sent, but nothing is named
    // Missing, so it is 1.
    EXPECT_EQ(NativeBridge::DeliverMessages(), 1u);
    EXPECT_EQ(listener->received, std::vector<std::string>{"OnMessage:one"});
    EXPECT_TRUE(log.Contains("message to Missing.OnMessage dropped"));

    // The target is found by its current name. After the rename, a message to the old name reaches
    // nobody and the listener still holds one entry.
    go->SetName("Renamed");
    NativeBridge::SendMessage("Receiver", "OnMessage", "three");
    EXPECT_EQ(NativeBridge::DeliverMessages(), 0u);
    EXPECT_EQ(listener->received.size(), 1u);

    // Both messages are queued before delivery, so the first handler asks for the object's
    // destruction while the second message is still waiting. Nothing is asserted afterwards;
    // delivery and the deferred destruction have to complete without failing.
    listener->destroySelf = true;
    NativeBridge::SendMessage("Renamed", "OnMessage", "four");
    NativeBridge::SendMessage("Renamed", "OnMessage", "five");
    NativeBridge::DeliverMessages();
    engine::RunDeferredDestroys();
}

TEST_F(NativeBridgeTest, TheSimulatedNotifierKeepsPendingNotificationsById) {
    NativeBridge::SetSide(NativeSide::Simulated);
    // The first value is the id under which the notification is kept, and the second is its delay
    // in milliseconds, passed as a 64-bit integer. The test later reads them back as key 3 and
    // 60000.
    const std::vector<NativeValue> once{std::int32_t{3}, std::int64_t{60000}, std::string("t"), std::string("m"),
                                        std::string("m"), 1, 1, 1, std::string("app_icon"), std::string("app_icon"),
                                        16777215, 0, std::string("com.plov.plugins.MainActivity")};
    NativeBridge::CallStatic(java::kNotifierClass, "SetNotification", once);
    ASSERT_EQ(java::SimulatedDevice::PendingNotifications().count(3), 1u);
    EXPECT_EQ(java::SimulatedDevice::PendingNotifications().at(3).delayMs, 60000);
    // Cancelling needs just the id, and removing the one pending entry leaves the collection
    // empty.
    NativeBridge::CallStatic(java::kNotifierClass, "CancelNotification", {std::int32_t{3}});
    EXPECT_TRUE(java::SimulatedDevice::PendingNotifications().empty());
}

}  // namespace
