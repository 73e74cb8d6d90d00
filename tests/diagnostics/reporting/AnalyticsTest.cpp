// Analytics events through real Lua: every event reaches the plug-in; the
// start-up funnel's events are posted to a real HTTP server on 127.0.0.1
// until the device reports entering the game world.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/bridge/ReflechInvoke.h"
#include "core/runtime/LaunchSequence.h"
#include "diagnostics/reporting/DataAnalysisToLogServer.h"
#include "diagnostics/reporting/DataAnalysisToSDK.h"
#include "diagnostics/reporting/ReportingFixture.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "support/HttpTestServer.h"
#include "support/WaitFor.h"

namespace {

using citadel::java::NativeBridge;

// An empty component, there only to give LaunchSequence a launcher to hold.
class Launcher final : public citadel::engine::Component {};

class AnalyticsTest : public citadel::testing::ReportingTest {
protected:
    AnalyticsTest() {
        server.Put("/logUpload", "ok");
        // The last character of the server's root address is cut off before it is stored, so that
        // the upload path can be joined to it.
        citadel::engine::BuildSettings::Set("analytics_base_url", server.Url("").substr(0, server.Url("").size() - 1));
        auto* go = citadel::engine::GameObject::Create("GameLaunch");
        LaunchSequence::SetLauncher(go->AddComponent<Launcher>());
        // Scripts can change the event names held by this singleton, so each test starts from a
        // newly built one.
        DataAnalysisToSDK::Instantce() = DataAnalysisToSDK();
    }

    // Runs frames until `count` uploads arrived (or a bounded wait ends).
    bool FramesUntilUploads(std::size_t count) {
        // Every poll runs a frame, since uploads advance with the frame loop. The test is for at
        // least count requests, so tests that need an exact number check it afterwards.
        return citadel::testing::WaitFor([&] {
            driver.RunFrame(0.033f);
            return server.RequestCount("/logUpload") >= count;
        });
    }

    // The type is the name of a field on the Lua object, not the text sent: Lua looks up the
    // field's current value, which a script may have changed.
    void Send(const std::string& type) {
        Run("DataAnalysisToSDK.Instantce:SendGameDataToSDK(DataAnalysisToSDK.Instantce." + type + ", '{}')");
    }

    // Other calls to the plug-in side are filtered out, so SDK start-up does not disturb the
    // comparison. Order is kept, and the first argument is the event type.
    std::vector<std::string> PluginEvents() const {
        std::vector<std::string> events;
        for (const auto& call : NativeBridge::Calls())
            if (call.method == "SendGameDataToSDK") events.push_back(citadel::java::AsText(call.args.at(0)));
        return events;
    }

    citadel::testing::HttpTestServer server;
};

TEST_F(AnalyticsTest, AFunnelEventIsPostedAsAFormAndReachesThePlugIn) {
    SimulateAndroid();
    // Starts the SDKs before the event is sent, because the device identifier checked below exists
    // only after that.
    GameFramework::ReflechInvoke::Init();
    driver.RunFrame(0.033f);
    Send("DataType_InstallApp");
    ASSERT_TRUE(FramesUntilUploads(1));
    const auto request = server.Requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("content-type"), "application/x-www-form-urlencoded");
    // The data field is percent-encoded JSON: %7B%22time%22%3A stands for {"time": and the check
    // stops there because the time varies.
    EXPECT_EQ(request.body.rfind("dataType=DataType_InstallApp&data=%7B%22time%22%3A", 0), 0u) << request.body;
    EXPECT_NE(request.body.find("%22deviceID%22%3A%22" + citadel::engine::Device::id() + "%22"), std::string::npos)
        << "the SDKs started, so the device has its identifier: " << request.body;
    EXPECT_NE(request.body.find("%22appType%22%3A%22FullAndroid%22%7D"), std::string::npos) << request.body;
    EXPECT_EQ(PluginEvents(), std::vector<std::string>{"DataType_InstallApp"});
    EXPECT_TRUE(log.Contains("PostData  infoType=DataType_InstallApp ; jsonParam={}"));
    // The server sees the request before the client has handled the reply, so the completion
    // message needs further frames.
    ASSERT_TRUE(citadel::testing::WaitFor([&] {
        driver.RunFrame(0.033f);
        return log.Contains("DataAnalysisToLogServer PostData Form upload complete!");
    }));
}

TEST_F(AnalyticsTest, PlayEventsGoOnlyToThePlugInAndJoiningTheWorldClosesTheGateForGood) {
    SimulateAndroid();
    Send("DataType_LevelAchieved");
    Send("DataType_SuccessJoinGameWorld");
    // Two events were sent but one upload is expected: the level event goes to the plug-in alone,
    // and joining the world is still posted before the gate closes.
    ASSERT_TRUE(FramesUntilUploads(1));
    EXPECT_TRUE(DataAnalysisToLogServer::CheckIsSuccessfulUser());
    Send("DataType_InstallApp");
    // Extra frames give a wrongly started upload time to arrive before the count is checked.
    for (int i = 0; i < 5; ++i) driver.RunFrame(0.033f);
    EXPECT_EQ(server.RequestCount("/logUpload"), 1u);
    EXPECT_EQ(server.Requests().back().body.rfind("dataType=DataType_SuccessJoinGameWorld&", 0), 0u);
    EXPECT_EQ(PluginEvents(), (std::vector<std::string>{"DataType_LevelAchieved", "DataType_SuccessJoinGameWorld",
                                                        "DataType_InstallApp"}));
}

TEST_F(AnalyticsTest, ScriptsRenameEventTypesAndMapsBecomeJsonTexts) {
    SimulateAndroid();
    // After the rename only "install" counts as the funnel event; the old literal is an ordinary
    // one. The table is passed with b before a to show that the JSON comes out in key order, and
    // the empty type is there to be rejected.
    Run(R"(
        local sdk = DataAnalysisToSDK.Instantce
        sdk.DataType_InstallApp = "install"
        sdk:SendGameDataToSDK("DataType_InstallApp", "{}")
        sdk:SendGameDataToSDK("install", { b = "2", a = "1" })
        sdk:SendGameDataToSDK("", "{}")
    )");
    ASSERT_TRUE(FramesUntilUploads(1));
    for (int i = 0; i < 3; ++i) driver.RunFrame(0.033f);
    EXPECT_EQ(server.RequestCount("/logUpload"), 1u) << "the old name no longer counts as the install event";
    EXPECT_EQ(server.Requests().back().body.rfind("dataType=install&", 0), 0u);
    const auto& calls = NativeBridge::Calls();
    ASSERT_FALSE(calls.empty());
    // The last recorded call is the one with the table, so the empty type sent after it did not
    // reach the plug-in.
    EXPECT_EQ(calls.back().ToString(),
              R"(com.plov.plugins.DataAnalysisToSDK.SendGameDataToSDK("install", "{"a":"1","b":"2"}"))");
    EXPECT_TRUE(log.Contains("SendGameDataToSDK infoType is null !"));
    EXPECT_EQ(DataAnalysisToSDK::ToJsonText({}), "{}");
}

TEST_F(AnalyticsTest, ADesktopHasNoPlugInAndNoDeviceIdentifierButStillUploads) {
    // SimulateAndroid is not called, so the plug-in class is not found. That is only logged, and
    // the upload goes ahead regardless.
    Send("DataType_InstallApp");
    EXPECT_TRUE(log.Contains("找不到 com.plov.plugins.DataAnalysisToSDK"));
    ASSERT_TRUE(FramesUntilUploads(1));
    // Two %22 in a row after the colon are an empty JSON string: the field is still sent, without
    // a value.
    EXPECT_NE(server.Requests().back().body.find("%22deviceID%22%3A%22%22"), std::string::npos);
}

TEST_F(AnalyticsTest, AFailedUploadIsLoggedWithItsError) {
    // The fault is set before the event is sent, so the first upload already receives status 500.
    server.SetFault("/logUpload", citadel::testing::HttpFault{.status = 500});
    Send("DataType_InstallApp");
    ASSERT_TRUE(citadel::testing::WaitFor([&] {
        driver.RunFrame(0.033f);
        // The line break belongs to the expected message, and the HTTP status follows it as the
        // error text.
        return log.Contains("DataAnalysisToLogServer PostData() \nerrorMsg=HTTP 500");
    }));
}

}  // namespace
