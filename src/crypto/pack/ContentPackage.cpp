/*
 * Packs a folder of content sources into bundles and, when a server folder is given, updates a
 * versioned content-server tree. BuildPackage drives the run: it checks the options, prepares the
 * string-key text, asks FindBundleFolders for the bundles and builds them in memory. The built
 * bytes go to the package folder first, plain or encrypted, and then in plain form to
 * WriteServerTree, which compares them with the previous catalogue to decide each bundle's
 * version. Stale package files are removed only after the new ones are written.
 */
#include "crypto/pack/ContentPackage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "crypto/AssetCipher.h"
#include "crypto/StringKey.h"
#include "platform/bundle/Respak.h"
#include "platform/bundle/RespakBuilder.h"
#include "platform/engine/SafePath.h"
#include "platform/engine/ScriptError.h"
#include "util/file/FileTool.h"

namespace citadel::crypto {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBundleExtension = ".respak";

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass through
// untouched and a bundle path comes out the same on any machine.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// The folders in `folder`, sorted; a linked one must stay inside `root`.
std::vector<fs::path> SortedSubfolders(const fs::path& folder, const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code kind;
        // is_directory follows links, so a linked folder counts as a folder here and has to pass
        // the check below. Names starting with "." are skipped.
        if (!entry.is_directory(kind) || entry.path().filename().string().rfind('.', 0) == 0) continue;
        if (entry.is_symlink(kind) && !engine::ResolvesUnder(root.string(), entry.path().string()))
            throw ScriptError("\"" + entry.path().string() + "\" is a link that leads out of the content tree");
        out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Deletes what an earlier run left in the package's bundle folder that this
// run did not write: the bundles of folders since deleted or renamed.
void RemoveStaleBundles(const fs::path& folder, const std::set<fs::path>& written) {
    std::error_code ec;
    // Paths are collected first and deleted after the walk, because removing entries under a
    // running directory iterator leaves it unspecified what the iterator still reports.
    std::vector<fs::path> stale, folders;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // A link to a folder takes the else branch: fs::remove then deletes the link itself, not
        // the folder it points to.
        if (it->is_directory(kind) && !it->is_symlink(kind)) folders.push_back(it->path());
        else if (!written.count(it->path().lexically_normal())) stale.push_back(it->path());
    }
    for (const auto& path : stale) fs::remove(path, ec);
    // Deepest first, so emptied parents go too; a folder still in use stays.
    std::sort(folders.rbegin(), folders.rend());
    for (const auto& path : folders)
        if (fs::is_empty(path, ec)) fs::remove(path, ec);
}

void Report(const PackageOptions& options, const std::string& line) {
    if (options.progress) options.progress(line);
}

// Step(3, 12, "bundle ui/shop") gives "[3/12] bundle ui/shop"; callers pass an index that starts
// at 1.
std::string Step(std::size_t index, std::size_t count, const std::string& what) {
    // Appended piece by piece: GCC 12 misreads the chained operator+ form
    // as an overlapping copy (-Wrestrict).
    std::string line = "[";
    line.append(std::to_string(index)).append("/").append(std::to_string(count)).append("] ").append(what);
    return line;
}

void WriteOrThrow(const fs::path& path, std::string_view bytes) {
    if (!Core::FileTool::WriteBytesToFile(path.string(), Core::FileTool::Bytes(bytes.begin(), bytes.end()), false))
        throw ScriptError("cannot write \"" + path.string() + "\"");
}

// Accepts the text only if all of it is a decimal number that fits 32 bits: "12" gives 12, while
// "", "12a", "-1" and "4294967296" give nullopt.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Catalogue {
    // 0 stands for "no previous catalogue" in WriteServerTree; BuildPackage refuses 0 as a
    // version, so the two cannot be confused.
    std::uint32_t version = 0;
    std::map<std::string, std::uint32_t> bundles;
};

// The previous catalogue of the server tree; an absent one is empty, a
// damaged one is an error (overwriting it would lose the versions).
Catalogue ReadCatalogue(const fs::path& file) {
    Catalogue out;
    const auto lines = Core::FileTool::ReadAllLines(file.string());
    if (!lines || lines->empty()) return out;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (line.empty()) continue;
        const auto first = line.find(':');
        const auto second = line.find(':', first == std::string::npos ? first : first + 1);
        // Takes the field after the first colon. In "ui/main:7:2048" the colons are at 7 and 9, so
        // one character from 8 gives "7". In "__Version:7" there is no second colon; the count
        // becomes huge and substr cuts it at the end of the line. The size field is not read back.
        const auto version = first == std::string::npos
                                 ? std::nullopt
                                 : ParseUnsigned(std::string_view(line).substr(first + 1, second - first - 1));
        if (!version)
            throw ScriptError("damaged catalogue \"" + file.string() + "\" at line " + std::to_string(i + 1));
        const std::string path = line.substr(0, first);
        if (i == 0) {
            if (path != "__Version")
                throw ScriptError("catalogue \"" + file.string() + "\" does not start with __Version");
            out.version = *version;
        } else {
            out.bundles[path] = *version;
        }
    }
    return out;
}

// A finished bundle: its path without extension, and its unencrypted bytes. They stay in memory
// because both the package copy and the server tree are written from them.
struct Built {
    std::string path;
    std::string bytes;
};

Built BuildBundle(const std::string& bundlePath, const std::string& folder) {
    bundle::RespakBuilder builder(bundlePath);
    std::string error;
    if (!builder.AddFolder(folder, &error)) throw ScriptError(error);
    return {bundlePath, builder.Build()};
}

// Writes the bundle's copy into the package; returns its path.
fs::path WritePackageCopy(const PackageOptions& options, const Built& bundle) {
    // The returned path is normalised because RemoveStaleBundles looks up normalised paths in the
    // set built from these results; a different spelling of the same file would get a fresh bundle
    // deleted.
    const fs::path folder = fs::path(options.out) / "and";
    if (!options.encrypt) {
        WriteOrThrow(folder / (bundle.path + kBundleExtension), bundle.bytes);
        return (folder / (bundle.path + kBundleExtension)).lexically_normal();
    }
    // Without changeName an encrypted copy keeps the plain extension. When the options change
    // between runs, the copy under the former name is no longer in the written set and is removed
    // as stale.
    const std::string extension = options.changeName ? options.encryptExtension : kBundleExtension;
    WriteOrThrow(folder / (bundle.path + extension), AssetCipher::AESEncrypt(bundle.bytes));
    return (folder / (bundle.path + extension)).lexically_normal();
}

// A missing or unreadable file counts as different, so the caller writes the bundle again. The
// empty case skips memcmp, whose pointers must be valid even for length 0.
bool SameBytes(const fs::path& file, const std::string& bytes) {
    const auto existing = Core::FileTool::ReadBytesFromFile(file.string());
    return existing && existing->size() == bytes.size() &&
           (bytes.empty() || std::memcmp(existing->data(), bytes.data(), bytes.size()) == 0);
}

// Gives each bundle its old version if its bytes are unchanged, otherwise the new one. With a
// catalogue at version 4 and a run at 5, an unchanged "ui/main" last built in 3 stays listed as 3
// in b_3, while a changed "ui/shop" is written to b_5 and listed as 5.
std::map<std::string, std::uint32_t> WriteServerTree(const PackageOptions& options, const std::vector<Built>& bundles) {
    const fs::path server = options.server;
    const Catalogue previous = ReadCatalogue(server / REMOTE_CATALOGUE_NAME);
    // An equal version is refused too: it would put changed bytes under a b_<version> path that
    // the previous catalogue already names.
    if (previous.version != 0 && options.version <= previous.version)
        throw ScriptError("version " + std::to_string(options.version) + " must be above the catalogue's version " +
                          std::to_string(previous.version));

    std::map<std::string, std::uint32_t> versions;
    std::string catalogue = "__Version:" + std::to_string(options.version);
    std::size_t copied = 0;
    for (const auto& bundle : bundles) {
        std::uint32_t version = options.version;
        const auto known = previous.bundles.find(bundle.path);
        // Being listed is not enough: the old file must still exist with the same bytes, so a
        // bundle lost from the server tree is written anew under the current version.
        if (known != previous.bundles.end() &&
            SameBytes(server / ("b_" + std::to_string(known->second)) / (bundle.path + kBundleExtension), bundle.bytes)) {
            version = known->second;
        } else {
            WriteOrThrow(server / ("b_" + std::to_string(version)) / (bundle.path + kBundleExtension), bundle.bytes);
            ++copied;
        }
        versions[bundle.path] = version;
        catalogue += "\n" + bundle.path + ":" + std::to_string(version) + ":" + std::to_string(bundle.bytes.size());
    }
    // Written after the bundles, so the new catalogue names only files already in place; if a
    // bundle write fails, the previous catalogue stays as it was.
    WriteOrThrow(server / REMOTE_CATALOGUE_NAME, catalogue);
    Report(options, "content server: " + std::to_string(copied) + " of " + std::to_string(bundles.size()) +
                        " bundles new in b_" + std::to_string(options.version));
    return versions;
}

}  // namespace

// Walks two levels down for ordinary bundles, three for "lang_" folders and four for animation
// clips. Files lying directly in a category or a "lang_" folder belong to no bundle, since only
// subfolders are added.
std::vector<std::pair<std::string, std::string>> FindBundleFolders(const std::string& content) {
    std::vector<std::pair<std::string, std::string>> out;
    const fs::path root = content;
    auto add = [&](const fs::path& folder) {
        // The bundle path is lowercased, but the source folder keeps its real case because it is
        // opened later on a file system that may distinguish case.
        out.emplace_back(Lower(folder.lexically_relative(root).generic_string()), folder.string());
    };
    for (const auto& category : SortedSubfolders(root, root))
        for (const auto& child : SortedSubfolders(category, root)) {
            if (Lower(category.filename().string()) == "animations") {
                // One bundle per clip: Animations/<type>/Animation/<clip>.
                for (const auto& kind : SortedSubfolders(child, root))
                    for (const auto& clip : SortedSubfolders(kind, root)) add(clip);
            } else if (Lower(child.filename().string()).rfind("lang_", 0) == 0) {
                for (const auto& variant : SortedSubfolders(child, root)) add(variant);
            } else {
                add(child);
            }
        }
    // Besides giving a stable order, sorting puts equal bundle paths next to each other, which the
    // duplicate check below relies on.
    std::sort(out.begin(), out.end());
    // ":" separates catalogue fields and ";" list entries.
    for (const auto& [bundlePath, folder] : out) {
        if (bundlePath.find_first_of(":;\r\n") != std::string::npos)
            throw ScriptError("\"" + folder + "\" cannot be a bundle: its path holds \":\", \";\" or a line break");
        if (!bundle::IsValidAssetName(bundlePath))
            throw ScriptError("\"" + folder + "\" cannot be a bundle: readers refuse its name (1 to " +
                              std::to_string(bundle::kMaxNameLength) +
                              " bytes, no control characters or backslashes)");
    }
    // Lowercasing can merge two folders: on a case-sensitive file system "UI/Main" and "ui/main"
    // both become "ui/main".
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].first == out[i - 1].first)
            throw ScriptError("\"" + out[i - 1].second + "\" and \"" + out[i].second + "\" make the same bundle \"" +
                              out[i].first + "\"");
    return out;
}

std::map<std::int32_t, std::string> ParseStringKeySource(const std::string& text) {
    std::map<std::int32_t, std::string> out;
    std::size_t start = 0;
    // The <= lets the loop see a last line without a line break. For "1=a\n" (4 characters) the
    // second round starts at 4, finds an empty line and skips it; start then becomes 5 and the
    // loop ends.
    for (std::size_t lineNumber = 1; start <= text.size(); ++lineNumber) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        std::int32_t number = 0;
        const char* numberEnd = line.data() + (eq == std::string::npos ? 0 : eq);
        const auto [ptr, ec] = std::from_chars(line.data(), numberEnd, number);
        // The number must fill everything before the first "=": "12=a=b" gives 12 and "a=b", and
        // "-3=x" is accepted, but "12 =x", "=x" and a line without "=" are refused.
        if (eq == std::string::npos || eq == 0 || ec != std::errc() || ptr != numberEnd)
            throw ScriptError("string-key source line " + std::to_string(lineNumber) + " is not <number>=<text>");
        if (!out.emplace(number, line.substr(eq + 1)).second)
            throw ScriptError("string-key source line " + std::to_string(lineNumber) + " repeats number " +
                              std::to_string(number));
    }
    return out;
}

// The ordered map makes the resource list its entries by ascending number, whatever order the
// source lines had.
std::string BuildStringKeyResource(const std::map<std::int32_t, std::string>& texts) {
    const std::string key = StringKeyXorKey();
    std::map<std::int32_t, std::string> stored;
    for (const auto& [number, text] : texts) stored.emplace(number, EncodeStringKeyValue(text, key));
    return FormatStringKeyList(stored);
}

// Input checks, the string-key source and the folder search come before the first write. After
// that the order is bundles, stale removal, list, string keys, server tree.
std::map<std::string, std::uint32_t> BuildPackage(const PackageOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.content, ec)) throw ScriptError("not a folder: \"" + options.content + "\"");
    if (options.out.empty()) throw ScriptError("no package folder given");
    if (options.version == 0) throw ScriptError("the version must be at least 1");
    if (options.encrypt && options.changeName && options.encryptExtension.empty())
        throw ScriptError("encrypted copies need an extension");
    // The next run would pack the outputs of this one.
    for (const std::string& output : {options.out, options.server})
        if (!output.empty() && engine::ResolvesUnder(options.content, output))
            throw ScriptError("\"" + output + "\" lies inside the content folder \"" + options.content + "\"");
    // Read first, so a bad string-key source fails before anything is written.
    std::optional<std::string> stringKeyText;
    if (!options.stringKeys.empty()) {
        const auto source = Core::FileTool::ReadAllText(options.stringKeys);
        if (!source) throw ScriptError("cannot read \"" + options.stringKeys + "\"");
        stringKeyText = BuildStringKeyResource(ParseStringKeySource(*source));
    }

    const auto folders = FindBundleFolders(options.content);
    // A tree without bundle folders (yet) packs to an empty list.
    if (folders.empty()) Report(options, "no bundle folders (<Category>/<Name>) in \"" + options.content + "\"");

    std::vector<Built> bundles;
    // Collects the path of each package copy; it has to be complete before RemoveStaleBundles
    // runs, as any file not in it is deleted.
    std::set<fs::path> written;
    std::string list;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        Report(options, Step(i + 1, folders.size(), "bundle " + folders[i].first));
        bundles.push_back(BuildBundle(folders[i].first, folders[i].second));
        written.insert(WritePackageCopy(options, bundles.back()));
        // The separator goes before each entry but the first, so two bundles give
        // "ui/main;ui/shop" with no trailing ";".
        if (!list.empty()) list += ";";
        list += folders[i].first;
    }
    RemoveStaleBundles(fs::path(options.out) / "and", written);
    WriteOrThrow(fs::path(options.out) / "streaming_file.txt", list);
    if (stringKeyText) WriteOrThrow(fs::path(options.out) / "StringKey.txt", *stringKeyText);
    // With no server tree there is no earlier catalogue to compare with, so the bundles are all
    // reported under this run's version.
    if (options.server.empty()) {
        std::map<std::string, std::uint32_t> versions;
        for (const auto& b : bundles) versions[b.path] = options.version;
        return versions;
    }
    // The comparison with the previous catalogue's version happens in this call, after the package
    // folder has been written; a version refused there leaves the new package in place.
    return WriteServerTree(options, bundles);
}

}  // namespace citadel::crypto
