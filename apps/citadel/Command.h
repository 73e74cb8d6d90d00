// How a command of the citadel executable declares itself, without seeing
// the command-line parser. A command file defines a registration function
// and registers it with one line:
//
//   static const citadel::app::CommandRegistration kRegistration{RegisterRunCommand};
//
// The registration function adds its subcommands, options and action to the
// root command it is given. Option values land in variables the command
// keeps alive until its action has run; the usual pattern holds them in a
// shared_ptr that the action captures:
//
//   void RegisterRunCommand(citadel::app::Command& root) {
//       auto opts = std::make_shared<RunOptions>();
//       auto& run = root.Subcommand("run", "Boots the client");
//       run.Option("--frames", opts->frames, "Frames to run");
//       run.Action([opts] { return Run(*opts); });
//   }
//
// An action returns the process exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace citadel::app {

class Command {
public:
    virtual ~Command() = default;

    // A nested command ("map" then "render" gives "citadel map render").
    // Asking twice for the same name returns the same command.
    virtual Command& Subcommand(const std::string& name, const std::string& description) = 0;

    // Options; `names` as "--frames" or "-n,--frames". An option without
    // a value in `into` is only set when given.
    virtual void Option(const std::string& names, std::string& into, const std::string& help) = 0;
    virtual void Option(const std::string& names, std::optional<std::string>& into, const std::string& help) = 0;
    virtual void Option(const std::string& names, std::optional<std::int64_t>& into, const std::string& help) = 0;
    virtual void Option(const std::string& names, std::optional<double>& into, const std::string& help) = 0;
    // Repeatable: every occurrence appends.
    virtual void Option(const std::string& names, std::vector<std::string>& into, const std::string& help) = 0;
    virtual void Flag(const std::string& names, bool& into, const std::string& help) = 0;
    // Positional arguments, in the order declared.
    virtual void Positional(const std::string& name, std::string& into, const std::string& help,
                            bool required) = 0;

    // What runs when this command is chosen; returns the exit code.
    virtual void Action(std::function<int()> action) = 0;
};

using RegisterFunction = void (*)(Command& root);

// Adds `fn` to the commands the executable registers at start-up.
class CommandRegistration {
public:
    explicit CommandRegistration(RegisterFunction fn);
};

// Every registration function, in the order they registered.
const std::vector<RegisterFunction>& RegisteredCommands();

}  // namespace citadel::app
