// citadel-server: the reference game server. Prints what it receives.
#include <csignal>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "ReferenceServer.h"
#include "platform/engine/BuildSettings.h"

namespace {
citadel::server::ReferenceServer* g_server = nullptr;
void OnSignal(int) {
    if (g_server) g_server->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reference game server speaking the packet protocol (echo, heartbeats, scripted faults)."};
    citadel::server::ServerOptions options;
    std::string settings;
    app.add_option("--port", options.port, "TCP port to listen on (0: any free port, printed)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bind, "numeric address to listen on")->capture_default_str();
    app.add_option("--settings", settings, "build settings file (the packet key modulus)");
    app.footer(citadel::server::CommandSummary());
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;  // help succeeds; a bad option exits 2
    }

    // The settings load before the server is built, so a file that can't be loaded ends the
    // program with 2, like a bad option, before a port is bound. A failed Listen exits with 1
    // instead.
    if (!settings.empty()) {
        std::string error;
        if (!citadel::engine::BuildSettings::Load(settings, &error)) {
            std::fprintf(stderr, "citadel-server: %s\n", error.c_str());
            return 2;
        }
    }
    citadel::server::ReferenceServer server(options);
    std::string error;
    if (!server.Listen(&error)) {
        std::fprintf(stderr, "citadel-server: %s\n", error.c_str());
        return 1;
    }
    // server.port() is printed, not options.port, since port 0 leaves the choice to the system.
    // The flush matters when stdout is a pipe: Run blocks next, and the line would otherwise sit
    // in the buffer.
    std::printf("citadel-server listening on %s port %d\n", options.bind.c_str(), server.port());
    std::fflush(stdout);
    // Set before the handlers are installed, so they find the server. Stop makes Run return, and
    // main then exits with 0.
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Run();
    return 0;
}
