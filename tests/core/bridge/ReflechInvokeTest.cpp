// The scripts' native bridge and notifications, through real Lua: the
// desktop host's errors, the simulated device's recorded calls, and calls
// by name that reach only what is bound for scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/bridge/LocalNotification.h"
#include "core/bridge/ReflechInvoke.h"
#include "core/bridge/detail/Bindings.h"
#include "platform/engine/Color.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/bindings/ScriptBindings.h"
#include "platform/java/NativeBridge.h"
#include "platform/java/SimulatedDevice.h"
#include "platform/lua/LuaBind.h"
#include "platform/lua/LuaBindings.h"
#include "platform/lua/LuaFixture.h"

namespace {

using citadel::java::NativeBridge;
using citadel::java::NativeSide;
using GameFramework::ReflechInvoke;

// A class scripts can reach, with look-alike overloads.
struct Calculator {
    // Bound to scripts as a field, while lastCall below is not, so the property test has one name
    // it can reach and one it cannot.
    int total = 0;
    std::string lastCall;
    int Add(int a, int b) {
        lastCall = "int";
        return a + b;
    }
    // Not bound under its own name; scripts reach it through the second Add overload, which
    // records "long" and then forwards here.
    std::int64_t AddWide(std::int64_t a, std::int64_t b) { return a + b; }
    static std::string Twice(const std::string& text) { return text + text; }
};

// Binds the engine, the bridge, the notifications and Calculator into the Lua state, but creates
// no bridge. Each test picks its native side first and then calls StartBridge.
class ReflechInvokeTest : public citadel::testing::LuaTest {
protected:
    ReflechInvokeTest() {
        citadel::engine::RegisterEngineBindings();
        citadel::lua::LuaBindings::BindAll(state);
        citadel::core::Bind_ReflechInvoke(state);
        citadel::core::Bind_LocalNotification(state);
        // Add is bound for int and for 64-bit pairs, Sub for the 64-bit pair alone. That gap is
        // what lets a test tell an exact type match from a widening one: {5, 2} would reach Sub if
        // integers were widened.
        citadel::lua::Namespace(state, "Test")
            .Class<Calculator>("Calculator")
            .Constructor<>()
            .Field("total", &Calculator::total)
            .Method("Add", &Calculator::Add)
            .Method("Add", [](Calculator& self, std::int64_t a, std::int64_t b) {
                self.lastCall = "long";
                return self.AddWide(a, b);
            })
            .Method("Sub", [](Calculator&, std::int64_t a, std::int64_t b) { return a - b; })
            .Function("Twice", &Calculator::Twice);
    }
    // The derived destructor runs while the base class's Lua state still exists. ResultTemp is
    // dropped before the collection so that the value it held can be collected too, and the
    // Instance check skips this when there is no bridge. NativeBridge is used through static calls
    // and outlives the fixture, so it is reset last, for the next test.
    ~ReflechInvokeTest() override {
        Run("if GameFramework.ReflechInvoke.Instance then GameFramework.ReflechInvoke.Instance.ResultTemp = nil end");
        Run("collectgarbage()");
        NativeBridge::Reset();
    }

    // Creates the bridge and runs its first frame (the binding).
    void StartBridge(NativeSide side) {
        // The side has to be set before the frame runs, since the outcome of the binding depends
        // on it.
        NativeBridge::SetSide(side);
        ReflechInvoke::Init();
        driver.RunFrame(0.033f);
    }

    citadel::engine::FrameDriver driver;
};

// The activity receives the object's name and the name of the method that takes its messages.
// Looking at front() also shows that no other native call came before this registration.
TEST_F(ReflechInvokeTest, TheBridgeIsAHiddenObjectThatBindsToTheActivityInItsFirstFrame) {
    StartBridge(NativeSide::Simulated);
    auto* go = citadel::engine::GameObject::Find("ReflechInvoke");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(ReflechInvoke::Instance()->IsBound());
    ASSERT_FALSE(NativeBridge::Calls().empty());
    EXPECT_EQ(NativeBridge::Calls().front().ToString(),
              R"(activity.initCallBackGameObject("ReflechInvoke", "EventCallback"))");
    // A second Init must keep the object found above; a new one would give a different gameObject
    // pointer.
    ReflechInvoke::Init();
    EXPECT_EQ(ReflechInvoke::Instance()->gameObject(), go) << "created once";
}

// With no native side the bridge object still exists and its failed binding is only logged. Later
// calls that need the device raise Lua errors, while GetBundleVersion still answers, so scripts
// can read the version on a desktop host.
TEST_F(ReflechInvokeTest, OnADesktopHostBindingAndActivityCallsFailWithErrors) {
    StartBridge(NativeSide::None);
    EXPECT_FALSE(ReflechInvoke::Instance()->IsBound());
    EXPECT_TRUE(log.Contains("ReflechInvoke: binding to the activity failed"));
    const std::string error = ErrorOf("GameFramework.ReflechInvoke.Instance:CallPlatformMethod('a', 'b', nil)");
    EXPECT_NE(error.find("callStringMethod failed"), std::string::npos) << error;
    EXPECT_NE(ErrorOf("GameFramework.ReflechInvoke.Instance:GetSdkInitSuccess()"), "");
    EXPECT_NE(ErrorOf("Core.Utilities.LocalNotification.CancelNotification(1)"), "");
    EXPECT_EQ(Eval<std::string>("GameFramework.ReflechInvoke.Instance:GetBundleVersion()"), "9.9.9");
}

TEST_F(ReflechInvokeTest, ActivityCallsPassTheirTextsAndANullJsonAsEmpty) {
    StartBridge(NativeSide::Simulated);
    // Drops the binding call recorded in the first frame, so that index 0 is the script's first
    // call.
    NativeBridge::ClearCalls();
    Run(R"(
        local bridge = GameFramework.ReflechInvoke.Instance
        bridge:CallPlatformMethod("com.example.Pay", "Start", nil)
        bridge:CallPlatformMethod("com.example.Pay", "Start", "")
        bridge:CallPlatformMethod("com.example.Pay", "Start", '{"sku":1}')
        ok = bridge:GetSdkInitSuccess()
        bytes = bridge:GetTextureByStr("avatar")
    )");
    const auto& calls = NativeBridge::Calls();
    // A lower bound, because the two getters after the three platform calls may be recorded as
    // well; only the first three entries are compared.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].ToString(), R"(activity.callStringMethod("com.example.Pay", "Start", ""))");
    EXPECT_EQ(calls[1].ToString(), R"(activity.callStringMethod("com.example.Pay", "Start", ""))");
    // ToString puts texts between quotes without escaping them, so the quotes inside the JSON
    // appear bare.
    EXPECT_EQ(calls[2].ToString(), R"(activity.callStringMethod("com.example.Pay", "Start", "{"sku":1}"))");
    EXPECT_TRUE(Eval<bool>("ok"));
    EXPECT_EQ(Eval<std::string>("bytes"), "");
}

// SetEventCallback replaces the earlier handler instead of adding to it, so the first table stays
// empty throughout.
TEST_F(ReflechInvokeTest, MessagesReachOnlyTheLastHandlerAndEmptyOnesNone) {
    StartBridge(NativeSide::Simulated);
    Run(R"(
        first, second = {}, {}
        local bridge = GameFramework.ReflechInvoke.Instance
        bridge:SetEventCallback(function(m) first[#first + 1] = m end)
        bridge:SetEventCallback(function(m) second[#second + 1] = m end)
    )");
    // Post returns true for the empty message too, so its result does not tell whether a handler
    // will see the text. Both posts wait for the frame; then #second goes from 0 to 1, not to 2,
    // because the empty one is dropped.
    EXPECT_TRUE(citadel::java::SimulatedDevice::Post("paid"));
    EXPECT_TRUE(citadel::java::SimulatedDevice::Post(""));
    EXPECT_EQ(Eval<int>("#second"), 0) << "delivered on the main thread, in a frame";
    driver.RunFrame(0.033f);
    EXPECT_EQ(Eval<int>("#first"), 0);
    EXPECT_EQ(Eval<int>("#second"), 1);
    EXPECT_EQ(Eval<std::string>("second[1]"), "paid");
    // Calling EventCallback from the script reaches the handler at once, with no frame in between.
    Run("GameFramework.ReflechInvoke.Instance:EventCallback('direct')");
    EXPECT_EQ(Eval<std::string>("second[2]"), "direct");
    // Without this the bridge would still hold a Lua function when the fixture is torn down.
    Run("GameFramework.ReflechInvoke.Instance:SetEventCallback(nil)");
}

// CallMethod returns only whether an overload matched; the method's own result goes into
// ResultTemp. Add with {1, 2} leaves 3 there, and the missed Sub after it does not change that. A
// caller must therefore check the returned flag before trusting ResultTemp, and read it before the
// next call by name that succeeds.
TEST_F(ReflechInvokeTest, CallMethodFindsTheOverloadWithExactlyTheArgumentsTypes) {
    StartBridge(NativeSide::None);
    Run(R"(
        local bridge = GameFramework.ReflechInvoke.Instance
        calc = Test.Calculator()
        found = bridge:CallMethod(calc, "Add", {1, 2})
        sum = bridge.ResultTemp
        wideOnly = bridge:CallMethod(calc, "Sub", {5, 2})
        keptAfterMiss = bridge.ResultTemp
        fraction = bridge:CallMethod(calc, "Add", {1.5, 2})
        noSuch = bridge:CallMethod(calc, "Multiply", {1, 2})
        wrongCount = bridge:CallMethod(calc, "Add", {1})
        staticFound = bridge:CallStaticMethod("Calculator", "Twice", {"ab"})
        twice = bridge.ResultTemp
        staticByPath = bridge:CallStaticMethod("Test.Calculator", "Twice", {"x"})
        staticInModule = bridge:CallStaticMethod("Calculator", "Twice", {"y"}, "Test")
        staticMiss = bridge:CallStaticMethod("Calculator", "Twice", {1, 2})
    )");
    EXPECT_TRUE(Eval<bool>("found"));
    EXPECT_EQ(Eval<int>("sum"), 3);
    EXPECT_FALSE(Eval<bool>("wideOnly")) << "32-bit values do not reach a method taking 64-bit ones";
    EXPECT_EQ(Eval<int>("keptAfterMiss"), 3);
    // 1.5 is not an integer, so {1.5, 2} fits neither overload of Add. An unknown name and a wrong
    // argument count are plain misses as well: they return false and raise nothing.
    EXPECT_FALSE(Eval<bool>("fraction"));
    EXPECT_FALSE(Eval<bool>("noSuch"));
    EXPECT_FALSE(Eval<bool>("wrongCount"));
    // The class can be given by its short name, by its dotted path, or by its short name with the
    // module as a fourth argument; all three reach the same Twice.
    EXPECT_TRUE(Eval<bool>("staticFound"));
    EXPECT_EQ(Eval<std::string>("twice"), "abab");
    EXPECT_TRUE(Eval<bool>("staticByPath"));
    EXPECT_TRUE(Eval<bool>("staticInModule"));
    EXPECT_FALSE(Eval<bool>("staticMiss"));
    // The text is compared as it is written, spelling and spacing included. The 2 is the number of
    // arguments passed, while Twice takes one.
    EXPECT_TRUE(log.Contains("Calculator not find mothod : Twice   parameNum 2"));

    // These raise errors where a missing method merely returns false: a nil among the arguments,
    // and a class that is not bound.
    EXPECT_NE(ErrorOf("GameFramework.ReflechInvoke.Instance:CallMethod(calc, 'Add', {1, nil, 2})"), "")
        << "a null value has no type";
    EXPECT_NE(ErrorOf("GameFramework.ReflechInvoke.Instance:CallStaticMethod('NoSuchClass', 'X', {})"), "");
    EXPECT_NE(ErrorOf("GameFramework.ReflechInvoke.Instance:CallStaticMethod('os', 'execute', {'id'})"), "")
        << "only bound classes are reachable";
    // calc is a global, so the object would stay reachable; clearing it lets the collection in the
    // destructor free it.
    Run("calc = nil");
}

// A missing property is reported as the text "GetProperty_Not_Find", not as nil or an error, so
// callers have to compare against that string. SetProperty returns false instead. lastCall exists
// in C++ but counts as missing because it has no binding.
TEST_F(ReflechInvokeTest, PropertiesByNameReadAndWriteOnlyBoundOnes) {
    StartBridge(NativeSide::None);
    Run(R"(
        local bridge = GameFramework.ReflechInvoke.Instance
        local calc = Test.Calculator()
        wrote = bridge:SetProperty(calc, "total", 41)
        total = bridge:GetProperty(calc, "total")
        missing = bridge:GetProperty(calc, "lastCall")
        wroteMissing = bridge:SetProperty(calc, "lastCall", "x")
    )");
    EXPECT_TRUE(Eval<bool>("wrote"));
    EXPECT_EQ(Eval<int>("total"), 41);
    EXPECT_EQ(Eval<std::string>("missing"), "GetProperty_Not_Find");
    EXPECT_FALSE(Eval<bool>("wroteMissing"));
}

// Delays go out as 64-bit milliseconds, so 60 becomes 60000L, and flags as 1 or 0. The body is
// passed twice, and so is the icon name.
TEST_F(ReflechInvokeTest, NotificationsPackTheirArgumentsAsThePlugInTakesThem) {
    StartBridge(NativeSide::Simulated);
    NativeBridge::ClearCalls();
    Run(R"(
        local N = Core.Utilities.LocalNotification
        N.SendNotification(1, 60, "Title", "Body")
        N.SendNotification(2, 5, "T", "B", Color(1, 128 / 255, 0, 1), false, true, false, "icon",
                           N.NotificationExecuteMode.ExactAndAllowWhileIdle)
        N.SendRepeatingNotification(3, 10, 3600, "T", "B")
        N.CancelNotification(3)
    )");
    const auto& calls = NativeBridge::Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].ToString(),
              R"(com.plov.plugins.LocalNotifier.SetNotification(1, 60000L, "Title", "Body", "Body", 1, 1, 1, )"
              R"("app_icon", "app_icon", 16777215, 0, "com.plov.plugins.MainActivity"))");
    // The colour is packed as red * 65536 + green * 256 + blue, without alpha: 255 * 65536 + 128 *
    // 256 + 0 = 16744448. The default in the first call, 16777215, is white.
    EXPECT_EQ(calls[1].ToString(),
              R"(com.plov.plugins.LocalNotifier.SetNotification(2, 5000L, "T", "B", "B", 0, 1, 0, "icon", "icon", )"
              R"(16744448, 2, "com.plov.plugins.MainActivity"))");
    // The repeating form puts the interval after the texts, 3600 seconds as 3600000L, and has no
    // execute mode between the colour and the activity name.
    EXPECT_EQ(calls[2].ToString(),
              R"(com.plov.plugins.LocalNotifier.SetRepeatingNotification(3, 10000L, "T", "B", "B", 3600000L, )"
              R"(1, 1, 1, "app_icon", "app_icon", 16777215, "com.plov.plugins.MainActivity"))");
    EXPECT_EQ(calls[3].ToString(), "com.plov.plugins.LocalNotifier.CancelNotification(3)");
    // The simulated device acts on the calls besides recording them: id 3 was scheduled and then
    // cancelled, id 1 is still waiting.
    EXPECT_TRUE(citadel::java::SimulatedDevice::PendingNotifications().count(1));
    EXPECT_FALSE(citadel::java::SimulatedDevice::PendingNotifications().count(3));
}

// No error is raised for such ids. 2^40 and NaN both become -2147483648, so different bad ids end
// up as the same notification id, and 7.9 loses its fraction.
TEST_F(ReflechInvokeTest, IdsOutsideTheInt32RangeFollowTheBindersNumberRule) {
    StartBridge(NativeSide::Simulated);
    NativeBridge::ClearCalls();
    Run("Core.Utilities.LocalNotification.CancelNotification(2^40)");
    Run("Core.Utilities.LocalNotification.CancelNotification(0/0)");
    Run("Core.Utilities.LocalNotification.CancelNotification(7.9)");
    ASSERT_EQ(NativeBridge::Calls().size(), 3u);
    EXPECT_EQ(NativeBridge::Calls()[0].ToString(), "com.plov.plugins.LocalNotifier.CancelNotification(-2147483648)");
    EXPECT_EQ(NativeBridge::Calls()[1].ToString(), "com.plov.plugins.LocalNotifier.CancelNotification(-2147483648)");
    EXPECT_EQ(NativeBridge::Calls()[2].ToString(), "com.plov.plugins.LocalNotifier.CancelNotification(7)");
}

}  // namespace
