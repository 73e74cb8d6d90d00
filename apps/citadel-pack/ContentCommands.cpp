// The content commands beside `bundle`:
//   package <content> <out>   bundles, encrypted copies, bundle list, string
//                             keys and the content-server tree in one run
//   scramble <folder>         flattens, renames, XOR-scrambles and pads the
//                             files of a folder in place
//   stringkey <source> <out>  writes the string-key resource
//   keygen <out>              makes a content signing key
// Keys never come from the command line: the XOR and AES keys are the build
// settings (--settings names a deployment's file), and a generated scramble
// key is written to a file, never printed.
#include <charconv>
#include <exception>
#include <iostream>

#include "Command.h"
#include "assets/AssetConst.h"
#include "crypto/pack/ContentPackage.h"
#include "crypto/pack/ContentSigning.h"
#include "crypto/pack/IOSBundleToXXTea.h"
#include "platform/engine/BuildSettings.h"
#include "util/file/FileTool.h"

namespace citadel::pack {
namespace {

// Shared by package, scramble, seal and stringkey. keygen does not list it; Value then returns ""
// and LoadSettings has nothing to load.
const CommandDefinition::Arg kSettingsArg{"--settings", "build settings file of the deployment (keys shared with the client)",
                                    false};

void Fail(const std::string& message) { std::cerr << "citadel-pack: " << message << "\n"; }

// Without --settings nothing is loaded here and the command goes on. A named file that fails to
// load stops the command, so its body does not run without the deployment's keys.
bool LoadSettings(const CommandArgs& args) {
    const std::string& file = args.Value("settings");
    if (file.empty()) return true;
    std::string error;
    if (engine::BuildSettings::Load(file, &error)) return true;
    Fail("cannot load the build settings: " + error);
    return false;
}

// Runs `body`, turning any failure into its message and exit code 1.
template <typename Body>
int Guarded(const CommandArgs& args, Body body) {
    // Loading comes before the body because the body may read keys from the settings. Bodies
    // report failure by throwing and need no return codes of their own.
    if (!LoadSettings(args)) return 1;
    try {
        body();
        return 0;
    } catch (const std::exception& e) {
        Fail(e.what());
        return 1;
    }
}

// No text means version 1. from_chars into an unsigned value takes no minus sign and reports
// overflow, and the pointer test catches leftovers, so "-1", "4294967296" and "3a" are refused,
// and so is 0.
std::uint32_t ParseVersion(const std::string& text) {
    if (text.empty()) return 1;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value == 0)
        throw std::runtime_error("--version must be a whole number from 1 to 4294967295, got \"" + text + "\"");
    return value;
}

// The version is parsed outside Guarded so that a bad one exits with 2; inside, the same exception
// would end in 1.
int RunPackage(const CommandArgs& args) {
    std::uint32_t version = 0;
    try {
        version = ParseVersion(args.Value("version"));
    } catch (const std::exception& e) {
        Fail(e.what());
        return 2;  // a bad option, like the parser's own refusals
    }
    return Guarded(args, [&] {
        crypto::PackageOptions options;
        options.content = args.Value("content");
        options.out = args.Value("out");
        options.server = args.Value("server");
        options.version = version;
        options.encrypt = args.Flag("encrypt");
        options.changeName = args.Flag("change-name");
        // Assigned just when given, so that the default in PackageOptions is not overwritten with
        // "".
        if (!args.Value("encrypt-extension").empty()) options.encryptExtension = args.Value("encrypt-extension");
        options.stringKeys = args.Value("string-keys");
        options.progress = [](const std::string& line) { std::cout << line << "\n" << std::flush; };
        const std::string& signKey = args.Value("sign");
        // The signature belongs to the content-server tree, so a missing --server is refused
        // before BuildPackage writes anything.
        if (!signKey.empty() && options.server.empty()) throw std::runtime_error("--sign needs --server");
        const auto versions = crypto::BuildPackage(options);
        std::cout << versions.size() << " bundles packaged in " << options.out << "\n";
        // Signing works on the tree BuildPackage has just written, hence the order. If it throws,
        // the packages are already on disk and the exit code is 1.
        if (!signKey.empty()) {
            const auto signedCount = crypto::SignServerTree(options.server, crypto::REMOTE_CATALOGUE_NAME, signKey);
            std::cout << "content server catalogue signed: " << signedCount << " bundle digests\n";
        }
    });
}

// "key:value" pairs joined by ",", the content constants' pair-list form.
std::string PairList(const std::map<std::string, std::string>& pairs) {
    std::string out;
    // The comma goes in front of each pair but the first: a=1 and b=2 give "a:1,b:2", and an empty
    // map gives "". The map sorts by key, so equal maps give equal text.
    for (const auto& [key, value] : pairs) out += (out.empty() ? "" : ",") + key + ":" + value;
    return out;
}

// An empty path means the output was not asked for and counts as success, so callers pass optional
// arguments straight in without testing them.
void WriteText(const std::string& path, const std::string& text) {
    if (!path.empty() && !Core::FileTool::WriteAllText(path, text))
        throw std::runtime_error("cannot write \"" + path + "\"");
}

// For --random-key the demand for --key-out comes before a key is made, because scrambled contents
// cannot be restored once their key is lost. SetXXTeaKeyStr leaves the fresh key where XXTeaKeyStr
// reads it back.
std::string ScrambleKey(const CommandArgs& args) {
    if (args.Flag("random-key")) {
        if (args.Value("key-out").empty()) throw std::runtime_error("--random-key needs --key-out to keep the key");
        IOSBundleToXXTea::SetXXTeaKeyStr();
        return AssetConst::XXTeaKeyStr();
    }
    // The content constants read it from the build settings ("xxtea_key").
    const std::string key = AssetConst::XXTeaKeyStr();
    if (key.empty()) throw std::runtime_error("build setting xxtea_key is not set (or use --random-key)");
    return key;
}

int RunScramble(const CommandArgs& args) {
    return Guarded(args, [&] {
        // The modes are AssetConst statics and not arguments of Run, so they have to be set before
        // the call.
        AssetConst::IOS_Assets_ChangeName = args.Flag("change-name");
        AssetConst::IOS_Assets_UseXXtea = args.Flag("xor");
        AssetConst::IOS_Assets_ChangeSize = args.Flag("change-size");
        // A key is demanded just for --xor; renaming or padding alone works without xxtea_key.
        if (AssetConst::IOS_Assets_UseXXtea) {
            const std::string key = ScrambleKey(args);
            AssetConst::XXTeaKeyStr() = key;
        }
        // Written before Run alters the folder: if the key file cannot be written, WriteText
        // throws here and no file has been scrambled under a key that nobody kept.
        if (args.Flag("random-key"))
            WriteText(args.Value("key-out"), "xxtea_key = " + AssetConst::XXTeaKeyStr() + "\n");
        IOSBundleToXXTea::Run(args.Value("folder"), [](const std::string& line) { std::cout << line << "\n"; });
        // Both tables describe the finished run, so they are read after it. The first pairs a path
        // with its new name, the second a name with its size.
        WriteText(args.Value("names-out"), PairList(IOSBundleToXXTea::DicChangeName));
        WriteText(args.Value("sizes-out"), PairList(IOSBundleToXXTea::IOSStreamingFileSizes));
        std::cout << IOSBundleToXXTea::IOSStreamingFileSizes.size() << " files packaged in "
                  << args.Value("folder") << "\n";
    });
}

// Works in place. As the new name of a file begins with its key, renaming a sealed file afterwards
// loses what is needed to restore it.
int RunSeal(const CommandArgs& args) {
    return Guarded(args, [&] {
        IOSBundleToXXTea::SealWithNameKeys(args.Value("folder"));
        std::cout << "sealed the files of " << args.Value("folder") << "\n";
    });
}

// The source is read and parsed before the output is opened, so an unreadable source leaves an
// existing resource untouched.
int RunStringKey(const CommandArgs& args) {
    return Guarded(args, [&] {
        const auto source = Core::FileTool::ReadAllText(args.Value("source"));
        if (!source) throw std::runtime_error("cannot read \"" + args.Value("source") + "\"");
        const auto texts = crypto::ParseStringKeySource(*source);
        WriteText(args.Value("out"), crypto::BuildStringKeyResource(texts));
        std::cout << texts.size() << " string keys written to " << args.Value("out") << "\n";
    });
}

}  // namespace

// --version stays plain text for the parser and ParseVersion judges it. That --sign needs --server
// is not expressed here either; RunPackage enforces it.
CommandDefinition PackageCommand() {
    return {"package",
            "Packs a content tree (Category/Name folders) into <out>/and/*.respak with the bundle list, and "
            "optionally encrypted copies, the string-key resource and a versioned content-server tree",
            {{"content", "content folder"},
             {"out", "package folder to write"},
             {"--server", "content-server folder: b_<version>/ bundles and the version catalogue", false},
             {"--version", "content version (default 1; the client's streaming bundle version)", false},
             {"--encrypt", "AES-encrypted package copies instead of plain ones", false, true},
             {"--change-name", "encrypted copies named with --encrypt-extension", false, true},
             {"--encrypt-extension", "extension of renamed encrypted copies (default .autorotation)", false},
             {"--string-keys", "string-key source (<number>=<text> lines) for StringKey.txt", false},
             {"--sign", "PEM Ed25519 private key: write the bundle manifest and signature beside the catalogue",
              false},
             kSettingsArg},
            RunPackage};
}

// The console gets the public half alone, as a line ready for the client's build settings; the
// private key is not printed.
int RunKeygen(const CommandArgs& args) {
    return Guarded(args, [&] {
        const std::string publicKey = crypto::GenerateContentKey(args.Value("out"));
        std::cout << "signing key written to " << args.Value("out") << "; the client's build setting:\n"
                  << "content_public_key = " << publicKey << "\n";
    });
}

CommandDefinition KeygenCommand() {
    return {"keygen",
            "Makes an Ed25519 content signing key (PEM, owner-only) and prints the client's public key setting",
            {{"out", "private key file to write (never overwritten)"}},
            RunKeygen};
}

// The parser takes each option on its own, so the rule that a generated key needs --key-out lives
// in ScrambleKey.
CommandDefinition ScrambleCommand() {
    return {"scramble",
            "Flattens, renames, XOR-scrambles and pads the files of a folder in place",
            {{"folder", "folder to process in place"},
             {"--change-name", "flatten the tree and prefix names with random characters", false, true},
             {"--xor", "XOR-scramble contents with the key (build setting xxtea_key)", false, true},
             {"--change-size", "put a random-length filler header in front", false, true},
             {"--random-key", "generate a fresh scramble key instead of xxtea_key", false, true},
             {"--key-out", "file receiving the generated key as a build-settings line", false},
             {"--names-out", "file receiving the renames (path:newname,...)", false},
             {"--sizes-out", "file receiving the size of every file by its name (name:size,...)", false},
             kSettingsArg},
            RunScramble};
}

CommandDefinition SealCommand() {
    return {"seal",
            "XXTEA-encrypts every file of a folder in place, each under a fresh key kept as the first characters "
            "of its new name (the client restores them with DecryptWithPath)",
            {{"folder", "folder to process in place"}, kSettingsArg},
            RunSeal};
}

CommandDefinition StringKeyCommand() {
    return {"stringkey",
            "Writes the string-key resource from <number>=<text> lines",
            {{"source", "string-key source file"}, {"out", "resource file to write (StringKey.txt)"}, kSettingsArg},
            RunStringKey};
}

}  // namespace citadel::pack
