// From a folder of content sources to a package and a content-server tree in
// one run.
//
// Sources: <content>/<Category>/<Name>/... is the bundle "category/name";
// <content>/<Category>/lang_xx/<Name>/... its language variant
// "category/lang_xx/name". Everything below such a folder goes into its
// bundle. Character clips have one bundle each:
// <content>/Animations/<Type>/Animation/<Clip>/... is the bundle
// "animations/type/animation/clip".
//
// Package (the client's streaming content folder):
//   and/<bundle path>.respak        the bundles; with `encrypt` their AES
//                                   copies instead, named <bundle path> +
//                                   `encryptExtension` when `changeName`
//   streaming_file.txt              the packaged bundle list, ";"-separated
//   StringKey.txt                   the string-key resource (with stringKeys)
// Whatever else lies under and/ (the bundles of folders deleted since the
// last run) is removed.
// Content server (with `server`):
//   b_<version>/<bundle path>.respak   the bundles of this version
//   bundle_versions.txt             the remote version catalogue:
//                                   "__Version:<version>", then one
//                                   "<bundle path>:<version>:<size>" a line
// A bundle whose bytes equal the copy of the previous catalogue keeps its
// version and is not copied again, so clients download only what changed.
// The version must be above the previous catalogue's.
//
// Refused before anything is written: a bundle name readers would refuse
// (control characters, backslashes, too long), a linked folder or file that
// leads out of the content tree, a package or server folder inside it.
// A tree without bundle folders gives an empty list (and says so in the
// progress). Failures throw citadel::ScriptError with a message for the
// author.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace citadel::crypto {

inline constexpr const char* REMOTE_CATALOGUE_NAME = "bundle_versions.txt";

struct PackageOptions {
    std::string content;
    std::string out;
    std::string server;  // "" = no content-server tree
    std::uint32_t version = 1;
    bool encrypt = false;
    bool changeName = false;
    std::string encryptExtension = ".autorotation";
    std::string stringKeys;  // string-key source file; "" = none
    // Called once per step with a line such as "[2/9] bundle ui/main".
    std::function<void(const std::string&)> progress;
};

// Bundle path -> source folder, in bundle-path order.
std::vector<std::pair<std::string, std::string>> FindBundleFolders(const std::string& content);

// The string-key source: UTF-8 lines "<number>=<text>"; blank lines and
// lines starting with "#" are skipped; the text runs to the end of the line
// (a final "\r" dropped). Throws on a malformed line or a repeated number,
// naming the line.
std::map<std::int32_t, std::string> ParseStringKeySource(const std::string& text);

// The resource text of `texts` scrambled with the build settings' key.
std::string BuildStringKeyResource(const std::map<std::int32_t, std::string>& texts);

// Runs the whole packaging; returns the catalogue entries written
// (bundle path -> version).
std::map<std::string, std::uint32_t> BuildPackage(const PackageOptions& options);

}  // namespace citadel::crypto
