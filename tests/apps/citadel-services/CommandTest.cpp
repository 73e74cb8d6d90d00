/*
 * Starts the services program on a free port, posts one analytics event, stops it with SIGTERM and
 * lists the event from the same data folder with a second run.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"
#include "platform/voice/ChildProgram.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace citadel::services {
namespace {

TEST(ServicesCommand, ServesOnAFreePortUntilToldToStopAndListsWhatArrived) {
    testing::TempDir dir;
    testing::ChildProcess serve(CITADEL_SERVICES_EXE, {"serve", "--data", dir.str(), "--port", "0"});
    std::string line = serve.WaitForLine("listening on 127.0.0.1 port ");
    ASSERT_FALSE(line.empty());
    std::string port = line.substr(line.rfind(' ') + 1);
    {
        // The block ends the client before the signal, because the service's stop waits for
        // connections that clients keep alive.
        http::HttpClient client;
        http::RequestOptions options;
        options.url = "http://127.0.0.1:" + port + "/logUpload";
        // The data holds &, = and a space, which are lost unless both sides treat form encoding
        // alike.
        options.postBody = http::EncodeForm({{"dataType", "levelUp"}, {"data", "level=3&hero=a b"}});
        auto request = client.Start(options);
        ASSERT_TRUE(request.Wait(std::chrono::seconds(10)));
        EXPECT_TRUE(request.Succeeded()) << request.Error();
    }
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.WaitForExit(), 0);

    auto listed = voice::RunProgram({CITADEL_SERVICES_EXE, "events", "--data", dir.str()});
    ASSERT_EQ(listed.exitCode, 0);
    // Parsing the whole output also proves that just one event was listed.
    auto event = nlohmann::json::parse(listed.output);
    EXPECT_EQ(event["dataType"], "levelUp");
    EXPECT_EQ(event["data"], "level=3&hero=a b");
}

}  // namespace
}  // namespace citadel::services
