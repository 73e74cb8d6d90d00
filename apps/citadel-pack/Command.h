// One packaging command: its name, its arguments and what it runs. Commands
// know nothing of the command-line parser; main.cpp turns each description
// into a subcommand. To add a command, write a function returning its
// CommandDefinition in its own file and list it once in main.cpp's table.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace citadel::pack {

struct CommandArgs {
    std::map<std::string, std::string> values;  // by argument name, "" when not given
    std::map<std::string, bool> flags;

    const std::string& Value(const std::string& name) const;
    bool Flag(const std::string& name) const;
};

struct CommandDefinition {
    struct Arg {
        std::string name;   // "folder" is positional; "--name" is an option
        std::string help;
        bool required = true;
        bool isFlag = false;  // options only: present or not
    };

    std::string name;
    std::string description;
    std::vector<Arg> args;
    // The process exit code: 0 on success; the command prints its own errors.
    std::function<int(const CommandArgs&)> run;
};

CommandDefinition AtlasCommand();
CommandDefinition BundleCommand();
CommandDefinition KeygenCommand();
CommandDefinition PackageCommand();
CommandDefinition ScrambleCommand();
CommandDefinition SealCommand();
CommandDefinition StringKeyCommand();

// Makes every builder check the assets whose types have a check (prefabs).
void RegisterAssetChecks();

}  // namespace citadel::pack
