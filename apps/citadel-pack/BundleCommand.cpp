// `bundle <folder> <out.respak>`: packs every file under a folder into one
// bundle; `package <content> <out>`: packs a whole content tree into the
// package layout the client reads.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "Command.h"
#include "platform/bundle/RespakBuilder.h"

namespace citadel::pack {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

bool PackFolder(const fs::path& folder, const std::string& bundleName, const fs::path& out) {
    bundle::RespakBuilder builder(bundleName);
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
    if (name.empty()) name = out.stem().string();
    return PackFolder(folder, Lower(name), out) ? 0 : 1;
}

bool IsDirectory(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_directory(ec) && entry.path().filename().string().rfind('.', 0) != 0;
}

std::vector<fs::path> SortedSubfolders(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (IsDirectory(entry)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A bundle is a content path "Category/Name", or "Category/lang_xx/Name" for
// a language variant; everything under that folder goes into it.
std::vector<fs::path> BundleFolders(const fs::path& content) {
    std::vector<fs::path> bundles;
    for (const auto& category : SortedSubfolders(content)) {
        for (const auto& child : SortedSubfolders(category)) {
            if (Lower(child.filename().string()).rfind("lang_", 0) == 0) {
                for (const auto& variant : SortedSubfolders(child)) bundles.push_back(variant);
            } else {
                bundles.push_back(child);
            }
        }
    }
    return bundles;
}

int RunPackage(const CommandArgs& args) {
    const fs::path content = args.Value("content");
    const fs::path out = args.Value("out");
    std::error_code ec;
    if (!fs::is_directory(content, ec)) {
        std::cerr << "citadel-pack: not a folder: " << content.string() << "\n";
        return 1;
    }
    std::vector<std::pair<std::string, fs::path>> bundles;
    for (const auto& folder : BundleFolders(content))
        bundles.emplace_back(Lower(folder.lexically_relative(content).generic_string()), folder);
    std::sort(bundles.begin(), bundles.end());
    std::string list;
    for (const auto& [bundlePath, folder] : bundles) {
        if (!PackFolder(folder, bundlePath, out / "and" / (bundlePath + ".respak"))) return 1;
        if (!list.empty()) list += ";";
        list += bundlePath;
    }
    std::ofstream listFile(out / "streaming_file.txt", std::ios::binary | std::ios::trunc);
    listFile << list;
    if (!listFile.flush()) {
        std::cerr << "citadel-pack: cannot write the bundle list\n";
        return 1;
    }
    return 0;
}

}  // namespace

CommandSpec BundleCommand() {
    return {"bundle",
            "Packs every file under a folder into one .respak bundle",
            {{"folder", "folder to pack"},
             {"out", "bundle file to write"},
             {"--name", "bundle name stored in the file (default: the output file name without extension)", false}},
            RunBundle};
}

CommandSpec PackageCommand() {
    return {"package",
            "Packs a content tree (Category/Name folders) into <out>/and/*.respak with the bundle list",
            {{"content", "content folder"}, {"out", "package folder to write"}},
            RunPackage};
}

}  // namespace citadel::pack
