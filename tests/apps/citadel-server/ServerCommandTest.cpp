// citadel-server as a separate process: its options, and one client session
// against it with what it prints about the packets it received.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/TcpGameClientX.h"
#include "support/ChildProcess.h"

namespace {

using namespace std::chrono_literals;
using GameFramework::Net::Bytes;
using GameFramework::Net::OptionalBytes;
using GameFramework::Net::TcpGameClientX;

// Collects all the program's output, errors included, and returns when the stream ends. Use it
// only with arguments that make the server stop by itself, or it waits forever. The exit code is
// not reported.
std::string RunToEnd(const std::string& args) {
    std::string out;
    const std::string command = std::string(CITADEL_SERVER_EXE) + " " + args + " 2>&1";
    // Closing through the deleter also waits for the child. A pipe that could not be opened gives
    // an empty string.
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

TEST(CitadelServer, HelpNamesItsOptions) {
    const std::string help = RunToEnd("--help");
    // The last two strings are not options: one is the default address, the other a piece of the
    // command list, matched with its double space.
    for (const char* option : {"--port", "--bind", "--help", "127.0.0.1", "0x7F06  a header whose size field"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option << " in:\n" << help;
    }
}

TEST(CitadelServer, RefusesAPortOutOfRangeWithExitCodeTwo) {
    // 65536 is one past the highest port, and 99999999999 does not fit in 32 bits.
    for (const char* port : {"65536", "-1", "99999999999", "x"}) {
        const std::string command = std::string(CITADEL_SERVER_EXE) + " --port " + port + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << port;
        EXPECT_EQ(WEXITSTATUS(status), 2) << port;
    }
}

TEST(CitadelServer, RefusesAnAddressItCannotBind) {
    // Port 0 asks the system for a free port, so a port already in use cannot be the cause of the
    // failure.
    EXPECT_NE(RunToEnd("--bind not-an-address --port 0").find("not a numeric address"), std::string::npos);
}

TEST(CitadelServer, EchoesAClientAndPrintsWhatItReceived) {
    citadel::testing::ChildProcess server(CITADEL_SERVER_EXE, {"--port", "0"});
    const std::string listening = server.WaitForLine("listening on 127.0.0.1 port ");
    ASSERT_FALSE(listening.empty());
    // The number follows the last space, so "port 40123" gives 40123.
    const int port = std::stoi(listening.substr(listening.rfind(' ') + 1));

    // The interval is static and outlasts this client, so the end of the test sets it to 24 ms.
    // The checks in between are EXPECTs, which do not leave the test early.
    TcpGameClientX::SetPassInterval(1ms);
    auto client = std::make_shared<TcpGameClientX>(1);
    std::vector<std::string> statuses, bodies;
    client->SetMsgCallBack(
        [&](std::int32_t, std::int32_t, const OptionalBytes& b) { bodies.emplace_back(b->begin(), b->end()); },
        [&](std::int32_t, const std::string& s, const std::string&) { statuses.push_back(s); });
    client->Connect("127.0.0.1", port);
    const auto until = std::chrono::steady_clock::now() + 10s;
    bool sent = false;
    while (bodies.empty() && std::chrono::steady_clock::now() < until) {
        client->OnTimerHandler(0.01f);
        // The message must wait for the connection and go out once only; a send on each round
        // would bring several echoes and fail the comparison below.
        if (!sent && client->isConnected()) {
            const std::string text = R"({"hello":"server"})";
            client->Send(4660, Bytes(text.begin(), text.end()));
            sent = true;
        }
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"event_connection_succeed"}));
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"hello":"server"})"}));
    EXPECT_FALSE(server.WaitForLine(R"(received cmd 4660 stamp 2 body {"hello":"server"})").empty());
    client.reset();
    TcpGameClientX::SetPassInterval(24ms);
}

}  // namespace
