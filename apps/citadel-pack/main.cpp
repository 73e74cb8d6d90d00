// citadel-pack: the content packaging tool. The only file that sees the
// command-line parser.
#include <CLI/CLI.hpp>

#include "Command.h"

namespace citadel::pack {

// An unknown name reads the same as an argument that was not given. The empty string is static
// because a reference to it is returned.
const std::string& CommandArgs::Value(const std::string& name) const {
    static const std::string empty;
    const auto it = values.find(name);
    return it == values.end() ? empty : it->second;
}

bool CommandArgs::Flag(const std::string& name) const {
    const auto it = flags.find(name);
    return it != flags.end() && it->second;
}

namespace {

using CommandFactory = CommandDefinition (*)();

// One line per command.
constexpr CommandFactory kCommands[] = {
    AtlasCommand,
    BundleCommand,
    KeygenCommand,
    PackageCommand,
    ScrambleCommand,
    SealCommand,
    StringKeyCommand,
};

// The parser keeps references into `args` and fills them during parse, so an instance must stay at
// its address once AddArguments has run; main holds it through unique_ptr.
struct Registered {
    CommandDefinition definition;
    CommandArgs args;
    CLI::App* app = nullptr;
};

void AddArguments(Registered& command) {
    for (const auto& arg : command.definition.args) {
        // Tests for a leading "--": "folder" is its own key, while "--max-size" is stored as
        // "max-size".
        const bool positional = arg.name.rfind("--", 0) != 0;
        const std::string key = positional ? arg.name : arg.name.substr(2);
        if (arg.isFlag) {
            command.app->add_flag(arg.name, command.args.flags[key], arg.help);
            continue;
        }
        // operator[] creates the entry, and map nodes do not move when more are added, so the
        // bound reference stays valid.
        auto* option = command.app->add_option(arg.name, command.args.values[key], arg.help);
        if (arg.required) option->required();
    }
}

}  // namespace
}  // namespace citadel::pack

int main(int argc, char** argv) {
    using namespace citadel::pack;
    CLI::App app{"citadel-pack: builds and prepares content packages"};
    app.require_subcommand(1);

    std::vector<std::unique_ptr<Registered>> commands;
    for (const auto factory : kCommands) {
        auto command = std::make_unique<Registered>();
        command->definition = factory();
        command->app = app.add_subcommand(command->definition.name, command->definition.description);
        AddArguments(*command);
        commands.push_back(std::move(command));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;  // help succeeds; a bad option exits 2
    }
    // Has to precede run, so that the checks are in place when a command builds a bundle.
    RegisterAssetChecks();
    for (const auto& command : commands)
        if (command->app->parsed()) return command->definition.run(command->args);
    return 1;
}
