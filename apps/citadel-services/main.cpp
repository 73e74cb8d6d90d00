// citadel-services: the reference voice and analytics services.
//   citadel-services serve --data DIR [--port N]   serve until stopped
//   citadel-services events --data DIR             list the analytics events, one JSON object a line
#include <csignal>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "VoiceServices.h"

namespace {
// Runs one of two subcommands on a data folder: serve binds a port, prints it and blocks in Run,
// while events opens the store directly, without any HTTP, and prints what it holds. main parses
// into options and eventsFolder, then branches on whether events was given. Serve shares its
// VoiceServices object with OnSignal through g_services, because a signal handler receives nothing
// but the signal number.
citadel::services::VoiceServices* g_services = nullptr;
void OnSignal(int) {
    if (g_services) g_services->Stop();
}

int Serve(const citadel::services::ServiceOptions& options) {
    citadel::services::VoiceServices services(options);
    std::string error;
    if (!services.Listen(&error)) {
        std::fprintf(stderr, "citadel-services: %s\n", error.c_str());
        return 1;
    }
    std::printf("citadel-services listening on %s port %d\n", options.bind.c_str(), services.port());
    // Piped stdout is fully buffered, so without the flush a parent process waiting to read the
    // chosen port would see nothing while Run blocks.
    std::fflush(stdout);
    // Set before the handlers are installed, so a signal that reaches OnSignal finds the pointer
    // in place.
    g_services = &services;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    services.Run();
    return 0;
}

int ListEvents(const std::string& folder) {
    citadel::services::ServiceStore store(folder);
    if (!store.Ok()) {
        std::fprintf(stderr, "citadel-services: cannot open the store in %s\n", folder.c_str());
        return 1;
    }
    for (const auto& event : store.Events()) {
        nlohmann::json line{{"seq", event.seq}, {"dataType", event.dataType}, {"data", event.data},
                            {"received", event.receivedMs}};
        // The replace handler substitutes bytes that are not valid UTF-8; the default handler
        // would throw and end the listing at that event.
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reference voice and analytics services (voice messages, speech to text, translation, /logUpload)."};
    app.require_subcommand(1);
    citadel::services::ServiceOptions options;
    auto* serve = app.add_subcommand("serve", "serve until stopped");
    serve->add_option("--data", options.dataFolder, "folder of the messages and the database")->capture_default_str();
    serve->add_option("--port", options.port, "TCP port (0: any free port, printed)")->check(CLI::Range(0, 65535));
    serve->add_option("--bind", options.bind, "numeric address to listen on")->capture_default_str();
    serve->add_option("--max-upload", options.maxUploadBytes, "largest voice message in bytes")->capture_default_str();
    serve->add_option("--speech-model", options.tools.speechModelFolder, "English speech model folder")
        ->capture_default_str();
    // Copied before parsing, so both subcommands start from the same default folder, yet a --data
    // given to one does not reach the other.
    std::string eventsFolder = options.dataFolder;
    auto* events = app.add_subcommand("events", "list the analytics events received");
    events->add_option("--data", eventsFolder, "folder of the database")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (*events) return ListEvents(eventsFolder);
    return Serve(options);
}
