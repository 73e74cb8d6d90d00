// `bundle <folder> <out.respak>`: packs every file under a folder into one
// bundle.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "Command.h"
#include "platform/bundle/Respak.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/SafePath.h"

namespace citadel::pack {

namespace fs = std::filesystem;

namespace {

// Changes A to Z and nothing else, whatever the locale, so the bytes of a UTF-8 name survive:
// "Main_UI" becomes "main_ui".
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Tests the name and the output path before reading any asset. An output inside the packed folder
// is refused, since the next run would pick up the earlier bundle as an asset. The bundle is
// written only after the whole folder has been added without an error.
bool PackFolder(const fs::path& folder, const std::string& bundleName, const fs::path& out) {
    bundle::RespakBuilder builder(bundleName);
    if (!builder.HasValidName()) {
        std::cerr << "citadel-pack: readers would refuse the bundle name (1 to " << bundle::kMaxNameLength
                  << " bytes, no control characters or backslashes)\n";
        return false;
    }
    if (engine::ResolvesUnder(folder.string(), out.string())) {
        std::cerr << "citadel-pack: the bundle " << out.string() << " would be written inside the folder it packs\n";
        return false;
    }
    std::string error;
    if (!builder.AddFolder(folder.string(), &error)) {
        std::cerr << "citadel-pack: " << error << "\n";
        return false;
    }
    if (!builder.WriteFile(out.string())) {
        std::cerr << "citadel-pack: cannot write " << out.string() << "\n";
        return false;
    }
    std::cout << bundleName << ": " << builder.size() << " assets -> " << out.string() << "\n";
    return true;
}

int RunBundle(const CommandArgs& args) {
    const fs::path folder = args.Value("folder");
    const fs::path out = args.Value("out");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "citadel-pack: not a folder: " << folder.string() << "\n";
        return 1;
    }
    auto name = args.Value("name");
    // Without --name the output file names the bundle: "build/Main.respak" gives "Main", which is
    // stored as "main". Lower applies to a name given with --name as well.
    if (name.empty()) name = out.stem().string();
    return PackFolder(folder, Lower(name), out) ? 0 : 1;
}

}  // namespace

CommandDefinition BundleCommand() {
    return {"bundle",
            "Packs every file under a folder into one .respak bundle",
            {{"folder", "folder to pack"},
             {"out", "bundle file to write"},
             {"--name", "bundle name stored in the file (default: the output file name without extension)", false}},
            RunBundle};
}

}  // namespace citadel::pack
