// LogHelp through real Lua: device information and the signature, the
// address choice, the platform side on a desktop, a simulated phone and a
// phone without its activity, and the error history fed by the engine log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/runtime/GameConfig.h"
#include "crypto/EncryptUtil.h"
#include "diagnostics/reporting/LogHelp.h"
#include "diagnostics/reporting/ReportingFixture.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"

namespace {

using citadel::engine::Device;
using citadel::engine::NetworkAddress;

// Returns a fixed text as the device information, so a test can feed InitDeviceInfo malformed or
// incomplete JSON through LogHelp's logIns.
class FixedLog : public BaseLog {
public:
    explicit FixedLog(std::string info) : _info(std::move(info)) {}
    std::string GetDeviceInfo() override { return _info; }

private:
    std::string _info;
};

class LogHelpTest : public citadel::testing::ReportingTest {};

TEST_F(LogHelpTest, OnADesktopTheSampleDeviceInformationGivesTheFieldsAndTheSignature) {
    // A fixed address list keeps the expected IP independent of the machine running the test. The
    // fixture's destructor removes the override again.
    Device::OverrideNetwork(std::vector<NetworkAddress>{{"lo", false, "127.0.0.1"}, {"wlan0", false, "192.168.1.20"}});
    LogHelp::Init();
    // The script reads os_name before InitDeviceInfo because that call replaces it: "windows"
    // beforehand, then "android" from the sample device information. SetChannelID also comes
    // first, so that the log line written by InitDeviceInfo can show 42.
    Run(R"(
        local help = LogHelp.instance
        before = help.os_name
        help:SetChannelID(42)
        help:InitDeviceInfo()
        udid, model, osVer, group, osName = help.udid, help.device_model, help.os_ver, help.group_id, help.os_name
        sign, ip, channel, mac = help.logSign, help.ip, help.channel_id, help.mac_addr
        same = help:GetDeviceInfo() == help.content
    )");
    EXPECT_EQ(Eval<std::string>("before"), "windows");
    EXPECT_EQ(Eval<std::string>("udid"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Eval<std::string>("model"), "citadel#headless#x86_64#4#8192#");
    EXPECT_EQ(Eval<std::string>("osVer"), "4.3");
    EXPECT_EQ(Eval<int>("group"), 2);
    EXPECT_EQ(Eval<std::string>("osName"), "android");
    // The signature is the MD5 of the udid directly followed by the client secret, with no
    // separator. Changing the order or adding a character between them gives a different
    // signature.
    EXPECT_EQ(Eval<std::string>("sign"),
              Core::Utilities::EncryptUtil::md5("0123456789abcdef0123456789abcdef" + GameConfig::clientSecret()));
    EXPECT_EQ(Eval<std::string>("sign").size(), 32u);
    EXPECT_EQ(Eval<std::string>("ip"), "192.168.1.20") << "the last IPv4 address in the system's order";
    EXPECT_EQ(Eval<int>("channel"), 42);
    EXPECT_EQ(Eval<std::string>("mac"), "02:00:00:00:00:00");
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_TRUE(log.Contains("LogHelp:InitDeviceInfo() channel_id:42"));
}

TEST_F(LogHelpTest, AddressesOfEachFamilyAndNoneForIpv6WithoutIt) {
    LogHelp::Init();
    const std::vector<NetworkAddress> machine{{"lo", false, "127.0.0.1"},
                                              {"eth0", false, "10.1.2.3"},
                                              {"lo", true, "::1"},
                                              {"eth0", true, "fe80::1"}};
    Device::OverrideNetwork(machine, true);
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:GetIP(0)"), "10.1.2.3");
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:GetIP(1)"), "fe80::1");
    // The second argument says whether the machine supports IPv6. Without it the answer is nil
    // even though the list still holds IPv6 addresses, whereas an empty list below gives an empty
    // string, so scripts can meet both forms of "no address".
    Device::OverrideNetwork(machine, false);
    EXPECT_TRUE(Eval<bool>("LogHelp.instance:GetIP(1) == nil"));
    Device::OverrideNetwork(std::vector<NetworkAddress>{}, true);
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:GetIP(0)"), "");
}

TEST_F(LogHelpTest, ABadDeviceInformationTextFailsAfterItIsStored) {
    LogHelp::Init();
    LogHelp* help = LogHelp::instance();
    // The replacement goes in after Init and before InitDeviceInfo, which asks logIns for the text
    // it parses.
    help->logIns = std::make_shared<FixedLog>("not json");
    EXPECT_NE(ErrorOf("LogHelp.instance:InitDeviceInfo()"), "");
    // The raw text is stored before it is parsed, so content still shows what the device sent when
    // parsing fails.
    EXPECT_EQ(help->content.value_or(""), "not json");

    // The JSON is valid but ends before os_ver. Fields are assigned one after another, so udid and
    // device_model keep their new values when the lookup throws, and logSign, worked out later,
    // stays empty.
    help->logIns = std::make_shared<FixedLog>(R"({"udid":"u1","device_model":"m1"})");
    EXPECT_NE(ErrorOf("LogHelp.instance:InitDeviceInfo()").find("os_ver"), std::string::npos);
    EXPECT_EQ(help->udid, "u1") << "fields before the missing key are taken";
    EXPECT_EQ(help->device_model, "m1");
    EXPECT_EQ(help->logSign, "") << "nothing after it";
}

TEST_F(LogHelpTest, ASimulatedPhoneAnswersThroughItsActivity) {
    // Platform and native side have to be set before Init, because the objects made there depend
    // on them.
    SimulateAndroid();
    LogHelp::Init();
    // Empties the call record after Init, so that the exact comparison below covers just the calls
    // made by the script.
    citadel::java::NativeBridge::ClearCalls();
    Run(R"(
        local help = LogHelp.instance
        state = help:GetNetworkState()
        help:InitDeviceInfo()
        udid, count = help.udid, help:GetCopyNum()
        help:StartCopy("a", "b")
        help:SetSceneBrightness(80)
    )");
    EXPECT_EQ(Eval<std::string>("state"), "wifi");
    EXPECT_EQ(Eval<std::string>("udid"), Device::id()) << "the engine's stable identifier";
    EXPECT_EQ(Eval<int>("count"), 0);
    std::vector<std::string> calls;
    for (const auto& call : citadel::java::NativeBridge::Calls()) calls.push_back(call.ToString());
    // Compares the whole list, so an extra, missing or reordered native call fails the test.
    // GetDevicesInfo stems from InitDeviceInfo; string arguments are recorded in quotes and
    // numbers without.
    EXPECT_EQ(calls, (std::vector<std::string>{"activity.GetNetworkState()", "activity.GetDevicesInfo()",
                                               "activity.GetCopyNum()", R"(activity.StartCopy("a", "b"))",
                                               "activity.setSceneBrightness(80)"}));
    EXPECT_TRUE(log.Contains("GetDeviceInfo"));
}

TEST_F(LogHelpTest, APhoneWithoutItsActivityLogsTheLookupAndFailsEachCall) {
    // Sets the platform alone and leaves out the simulated native side that SimulateAndroid would
    // add, so the lookup of the activity has nothing to find.
    citadel::engine::Application::SetPlatform(citadel::engine::DevicePlatform::Android);
    LogHelp::Init();
    // The failure reaches the script as an error instead of a default value, and so does a later
    // call to another method: the failed lookup leaves the helper unusable for both.
    EXPECT_NE(ErrorOf("LogHelp.instance:GetNetworkState()"), "");
    EXPECT_TRUE(log.Contains("get static object fail ***"));
    EXPECT_NE(ErrorOf("LogHelp.instance:GetCopyStatus()"), "");
}

TEST_F(LogHelpTest, EngineErrorsReachTheHistoryScriptsRead) {
    LogHelp::Init();
    // Message and stack text are joined without a separator, hence "boom" and "at Unit.Update"
    // become "boomat Unit.Update\n". The ordinary log line that follows leaves no trace in the
    // history.
    citadel::engine::EngineLog::Write(citadel::engine::LogKind::Error, "boom", "at Unit.Update");
    citadel::engine::EngineLog::Write(citadel::engine::LogKind::Log, "fine", "");
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:GetLogError()"), "boomat Unit.Update\n");
    Run("LogHelp.instance:ClearLogError()");
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:GetLogError()"), "");
}

TEST_F(LogHelpTest, Md5SumIsLowerCaseHexOfTheAsciiBytes) {
    LogHelp::Init();
    // This is the well-known MD5 test value for "abc".
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:Md5Sum('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    // The two escaped bytes are the UTF-8 form of one accented letter. It is replaced as one
    // character, so the digest equals that of a single '?' and not of two.
    EXPECT_EQ(Eval<std::string>("LogHelp.instance:Md5Sum('\\195\\169')"),
              Eval<std::string>("LogHelp.instance:Md5Sum('?')"))
        << "a character outside ASCII counts as '?'";
}

}  // namespace
