// The one translation unit that sees the command-line parser. Commands
// register themselves (see Command.h); this file turns the declarations of
// the commands linked into an executable into parser options and runs the
// chosen one.
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <map>
#include <memory>
#include <utility>

#include "Command.h"

namespace citadel::app {
namespace {

// Collects the registration functions of the linked commands, lets each declare itself on a CLI11
// app through CliCommand, then parses argv and returns the chosen action's code. Registrations run
// from static initializers in several source files, whose relative order is unspecified; the
// function-local static is built on first use, so the vector exists whichever comes first. Actions
// run inside parse and pass their result back through a shared int pointer.
std::vector<RegisterFunction>& Registry() {
    static std::vector<RegisterFunction> registry;
    return registry;
}

class CliCommand final : public Command {
public:
    CliCommand(CLI::App* app, int* exitCode) : _app(app), _exitCode(exitCode) {}

    Command& Subcommand(const std::string& name, const std::string& description) override {
        // The map owns the wrappers and makes repeated requests return the first one, since CLI11
        // refuses a second subcommand of the same name. Holding them by unique_ptr keeps returned
        // references valid as more children are added.
        auto& child = _children[name];
        if (!child) child = std::make_unique<CliCommand>(_app->add_subcommand(name, description), _exitCode);
        return *child;
    }

    void Option(const std::string& names, std::string& into, const std::string& help) override {
        _app->add_option(names, into, help);
    }
    void Option(const std::string& names, std::optional<std::string>& into, const std::string& help) override {
        AddOptional(names, into, help);
    }
    // Parsed here, strictly: a number beyond 64 bits is refused, not cut.
    void Option(const std::string& names, std::optional<std::int64_t>& into, const std::string& help) override {
        _app->add_option_function<std::string>(
            names,
            [&into, names](const std::string& text) {
                std::int64_t value = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                // Checking end refuses trailing characters: "12x" converts to 12 but stops at the
                // x. A value such as 99999999999999999999 sets ec instead. In both cases into
                // stays unset.
                if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                    throw CLI::ValidationError(names, "must be a whole number within 64 bits, not " + text);
                into = value;
            },
            help);
    }
    void Option(const std::string& names, std::optional<double>& into, const std::string& help) override {
        AddOptional(names, into, help);
    }
    void Option(const std::string& names, std::vector<std::string>& into, const std::string& help) override {
        _app->add_option(names, into, help);
    }
    void Flag(const std::string& names, bool& into, const std::string& help) override {
        _app->add_flag(names, into, help);
    }
    void Positional(const std::string& name, std::string& into, const std::string& help, bool required) override {
        auto* opt = _app->add_option(name, into, help);
        if (required) opt->required();
    }

    void Action(std::function<int()> action) override {
        // A CLI11 callback returns nothing, so the action's result is stored through the pointer
        // to RunCommandLine's local variable.
        _app->callback([action = std::move(action), exitCode = _exitCode] { *exitCode = action(); });
    }

private:
    template <class T>
    void AddOptional(const std::string& names, std::optional<T>& into, const std::string& help) {
        // The function is called only when the option appears, which leaves into empty otherwise
        // and lets commands apply their own default with value_or.
        _app->add_option_function<T>(names, [&into](const T& value) { into = value; }, help);
    }

    CLI::App* _app;
    int* _exitCode;
    std::map<std::string, std::unique_ptr<CliCommand>> _children;
};

}  // namespace

CommandRegistration::CommandRegistration(RegisterFunction fn) { Registry().push_back(fn); }

const std::vector<RegisterFunction>& RegisteredCommands() { return Registry(); }

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"citadel: the headless game client"};
    app.require_subcommand(1);
    int exitCode = 0;
    CliCommand root(&app, &exitCode);
    // Every command has to be declared before parse, which would otherwise reject its name and
    // options.
    for (const auto fn : RegisteredCommands()) fn(root);
    try {
        // Bare "citadel" runs the client on its defaults.
        if (argc == 1) {
            app.parse(std::vector<std::string>{"run"});
        } else {
            app.parse(argc, argv);
        }
    } catch (const CLI::ParseError& e) {
        // Help is a success; every malformed or out-of-range option exits 2,
        // like the commands' own checks.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // The chosen action has already run inside parse, so this holds its result.
    return exitCode;
}

}  // namespace citadel::app

