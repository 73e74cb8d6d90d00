/*
 * Rewrites the files of a bundle folder in two separate ways. Run optionally flattens the tree,
 * records file sizes, then passes each file through _EncryptOneFile, which can rename it, scramble
 * it and put a random header in front, as the AssetConst switches say. SealWithNameKeys instead
 * encrypts each file under a random key that becomes the prefix of its name, and DecryptWithPath
 * reverses that. Settings, size and name tables and progress are static and shared by the methods,
 * so runs must not overlap.
 */
#include "crypto/pack/IOSBundleToXXTea.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "assets/AssetConst.h"
#include "crypto/XXTea.h"
#include "crypto/pack/SecureRandom.h"
#include "diagnostics/Logger.h"
#include "platform/engine/ScriptError.h"
#include "util/file/FileTool.h"

namespace fs = std::filesystem;

// Length of the random name prefix. Sealing also uses that prefix as the key, so DecryptWithPath
// must run with the same value that SealWithNameKeys had.
std::int32_t IOSBundleToXXTea::nameCount = 8;
std::int32_t IOSBundleToXXTea::keyCount = 6;
// Digits the header's length field is padded to; SetEncryptParam derives randLow and randHigh from
// it, so call that again after changing it.
std::int32_t IOSBundleToXXTea::headSizeNum = 3;
std::string IOSBundleToXXTea::randNameStr;
// Root of the current run. _RelativePath, _FreeName and the flattening resolve against it, so it
// must be set before they are called.
std::string IOSBundleToXXTea::bundlePath;
std::int32_t IOSBundleToXXTea::randLow = 100;
std::int32_t IOSBundleToXXTea::randHigh = 999;
// Relative path to size as decimal text, measured by Run before scrambling; _EncryptOneFile moves
// an entry to the file's new name.
std::map<std::string, std::string> IOSBundleToXXTea::IOSStreamingFileSizes;
// Relative path before the renaming to the new file name in the root folder.
std::map<std::string, std::string> IOSBundleToXXTea::DicChangeName;
std::function<void(const std::string&)> IOSBundleToXXTea::_progress;
std::size_t IOSBundleToXXTea::_done = 0;

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

// The entries of a folder in name order, taken before anything is moved.
std::vector<fs::path> EntriesOf(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path());
    if (ec) throw citadel::ScriptError("cannot list \"" + folder.string() + "\": " + ec.message());
    std::sort(out.begin(), out.end());
    return out;
}

// symlink_status does not follow links, so a link to a folder counts as a file and the recursive
// walks never descend through it. A missing path gives false.
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Every file below `folder` with the name flattening would give it; two
// files with one flattened name fail the run before anything moves.
void CheckFlattenedNames(const fs::path& folder, const std::string& prefix, std::map<std::string, fs::path>& seen) {
    for (const auto& entry : EntriesOf(folder)) {
        const std::string name = entry.filename().string();
        if (IsFolder(entry)) {
            CheckFlattenedNames(entry, prefix + name + "_", seen);
            continue;
        }
        // The files "a/b_c" and "a_b/c" would both become "a_b_c"; the second emplace fails and
        // the message names both.
        const auto [it, fresh] = seen.emplace(prefix + name, entry);
        if (!fresh)
            throw citadel::ScriptError("\"" + it->second.string() + "\" and \"" + entry.string() +
                                       "\" flatten to the same name \"" + prefix + name + "\"");
    }
}

void DeleteIfEmpty(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
    if (ec) throw citadel::ScriptError("cannot delete \"" + folder.string() + "\": " + ec.message());
}

}  // namespace

const std::string& IOSBundleToXXTea::randomChar() {
    static const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return chars;
}

void IOSBundleToXXTea::EncryptWithPath(const std::string& path) {
    Logger::Log("EncryptWithPath ChangeName = {0}", BoolText(AssetConst::IOS_Assets_ChangeName));
    if (!AssetConst::IOS_Assets_ChangeName) return;
    bundlePath = path;
    std::map<std::string, fs::path> seen;
    // Has to come before the first move, since a clash found halfway would leave the tree partly
    // flattened.
    CheckFlattenedNames(path, "", seen);
    EncryptWithFileInfos(EntriesOf(path), "");
}

// Moves files up into the root, with their folder names joined by "_" as a prefix:
// "ui/icons/a.png" is reached with prefix "ui_icons_" and becomes "ui_icons_a.png".
void IOSBundleToXXTea::EncryptWithFileInfos(const std::vector<fs::path>& entries, const std::string& prefixStr) {
    const fs::path root = bundlePath;
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (IsFolder(entry)) {
            // The recursion must finish before remove_all below, which would otherwise delete
            // files not yet moved out. A failed move throws and so never reaches the deletion.
            EncryptWithFileInfos(EntriesOf(entry), prefixStr + name + "_");
            std::error_code ec;
            fs::remove_all(entry, ec);
            if (ec) throw citadel::ScriptError("cannot delete \"" + entry.string() + "\": " + ec.message());
            continue;
        }
        const fs::path target = root / (prefixStr + name);
        // A file directly in the root has an empty prefix and is already where it belongs.
        if (target == entry) continue;
        if (!Core::FileTool::Move(entry.string(), target.string()))
            throw citadel::ScriptError("cannot move \"" + entry.string() + "\" to \"" + target.string() + "\"");
    }
}

// Each folder's entries are listed before its files are processed, so the renamed outputs that
// appear in the root are not picked up a second time.
void IOSBundleToXXTea::EncryptWithFileInfo(const std::vector<fs::path>& entries) {
    for (const auto& entry : entries) {
        if (IsFolder(entry)) {
            EncryptWithFileInfo(EntriesOf(entry));
            // Only once emptied: a folder whose files were rewritten in place
            // keeps them.
            DeleteIfEmpty(entry);
            continue;
        }
        if (_progress)
            _progress("[" + std::to_string(++_done) + "/" + std::to_string(IOSStreamingFileSizes.size()) + "] " +
                      _RelativePath(entry));
        _EncryptOneFile(entry);
    }
}

// Purely lexical, with forward slashes, so the result matches the keys Run stored in
// IOSStreamingFileSizes.
std::string IOSBundleToXXTea::_RelativePath(const fs::path& file) {
    std::string rel = file.lexically_relative(bundlePath).generic_string();
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel;
}

// Draws a new random prefix until neither a file nor a folder in the root has the resulting name.
std::string IOSBundleToXXTea::_FreeName(const std::string& name) {
    const fs::path root = bundlePath;
    std::string newName = SaveRandomXXTeaKey(nameCount) + name;
    while (Core::FileTool::IsExistFile((root / newName).string()) || IsFolder(root / newName)) {
        const std::string again = SaveRandomXXTeaKey(nameCount) + name;
        Logger::Log("IOSBundleToXXTea.EncryptWithFileInfo exists path = " + (root / newName).string() +
                    ", newName = " + again);
        newName = again;
    }
    return newName;
}

void IOSBundleToXXTea::_EncryptOneFile(const fs::path& file) {
    auto bytes = Core::FileTool::ReadBytesFromFile(file.string());
    if (!bytes) throw citadel::ScriptError("cannot read \"" + file.string() + "\"");
    fs::path target = file;

    if (AssetConst::IOS_Assets_ChangeName) {
        const std::string newName = _FreeName(file.filename().string());
        target = fs::path(bundlePath) / newName;
        const std::string rel = _RelativePath(file);
        DicChangeName[rel] = newName;
        const auto size = IOSStreamingFileSizes.find(rel);
        // Adding the new key and erasing the old one keeps the map's size steady, and the progress
        // line uses that size as its total.
        IOSStreamingFileSizes[newName] = size == IOSStreamingFileSizes.end() ? "0" : size->second;
        IOSStreamingFileSizes.erase(rel);
    }
    if (AssetConst::IOS_Assets_UseXXtea) {
        const std::string& key = AssetConst::XXTeaKeyStr();
        // Scrambles the content before the header is put in front, so the header itself stays
        // plain and its length can be read without the key.
        XXTea::EncryptXor(*bytes, XXTea::Bytes(key.begin(), key.end()));
    }
    Core::FileTool::Bytes out;
    if (AssetConst::IOS_Assets_ChangeSize) {
        const auto span = static_cast<std::uint32_t>(randHigh - randLow);
        const std::string header = MakeHeader(randLow + static_cast<std::int32_t>(citadel::crypto::SecureUniform(span)));
        out.assign(header.begin(), header.end());
    }
    out.insert(out.end(), bytes->begin(), bytes->end());
    if (!Core::FileTool::WriteBytesToFile(target.string(), out, false))
        throw citadel::ScriptError("cannot write \"" + target.string() + "\"");
    // The original goes only after the new file is written, so a failed write does not lose the
    // content. When the name is unchanged the file was rewritten in place and must stay.
    if (target != file) Core::FileTool::DeleteFile(file.string());
}

namespace {

// Runs `each` on every file below the entries, depth first, in name order.
void ForEachFile(const std::vector<fs::path>& entries, void (*each)(const fs::path&)) {
    for (const auto& entry : entries) {
        if (IsFolder(entry)) ForEachFile(EntriesOf(entry), each);
        else each(entry);
    }
}

XXTea::Bytes KeyBytes(std::string_view key) { return XXTea::Bytes(key.begin(), key.end()); }

void WriteOrThrow(const fs::path& target, const Core::FileTool::Bytes& bytes) {
    if (!Core::FileTool::WriteBytesToFile(target.string(), bytes, false))
        throw citadel::ScriptError("cannot write \"" + target.string() + "\"");
}

Core::FileTool::Bytes ReadOrThrow(const fs::path& file) {
    auto bytes = Core::FileTool::ReadBytesFromFile(file.string());
    if (!bytes) throw citadel::ScriptError("cannot read \"" + file.string() + "\"");
    // The move avoids a copy: returning *bytes alone would copy the buffer out of the optional.
    return std::move(*bytes);
}

}  // namespace

void IOSBundleToXXTea::SealWithNameKeys(const std::string& path) {
    if (!IsFolder(path)) throw citadel::ScriptError("not a folder: \"" + path + "\"");
    ForEachFile(EntriesOf(path), &_SealOneFile);
}

void IOSBundleToXXTea::_SealOneFile(const fs::path& file) {
    const auto bytes = ReadOrThrow(file);
    fs::path target;
    std::string key;
    // Draws again if the name is taken. Key and name change together, because the prefix of the
    // final name must be the key the content is encrypted with.
    do {
        key = SaveRandomXXTeaKey(nameCount);
        target = file.parent_path() / (key + file.filename().string());
    } while (fs::exists(target));
    // Empty content stays empty: there is nothing to frame.
    const auto sealed = XXTea::Encrypt(bytes, KeyBytes(key));
    WriteOrThrow(target, sealed.value_or(Core::FileTool::Bytes{}));
    Core::FileTool::DeleteFile(file.string());
}

void IOSBundleToXXTea::DecryptWithPath(const std::string& path) {
    Logger::Log("DecryptWithPath path = {0}", path);
    if (!IsFolder(path)) throw citadel::ScriptError("not a folder: \"" + path + "\"");
    DecryptWithFileInfo(EntriesOf(path));
}

void IOSBundleToXXTea::DecryptWithFileInfo(const std::vector<fs::path>& entries) {
    ForEachFile(entries, &_DecryptOneFile);
}

void IOSBundleToXXTea::_DecryptOneFile(const fs::path& file) {
    const std::string name = file.filename().string();
    const auto keyLength = static_cast<std::size_t>(std::max(nameCount, 0));
    // A name no longer than the prefix leaves nothing to restore, so the file is left as it is.
    if (name.size() <= keyLength) return;
    const auto bytes = ReadOrThrow(file);
    std::optional<XXTea::Bytes> plain;
    try {
        // With nameCount 8, "aB3dE6gHmain.bin" is decrypted with "aB3dE6gH" and written as
        // "main.bin".
        plain = XXTea::Decrypt(bytes, KeyBytes(std::string_view(name).substr(0, keyLength)));
    } catch (const citadel::ScriptError& e) {
        throw citadel::ScriptError("\"" + file.string() + "\" is not sealed under the key in its name: " + e.what());
    }
    WriteOrThrow(file.parent_path() / name.substr(keyLength), plain.value_or(XXTea::Bytes{}));
    Core::FileTool::DeleteFile(file.string());
}

// The padded decimal count n is followed by n random characters, so a reader knows how much to
// skip. With headSizeNum 3, n = 250 gives "250" and 253 characters in all; n = 7 gives "007" and
// 10.
std::string IOSBundleToXXTea::MakeHeader(std::int32_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < static_cast<std::size_t>(headSizeNum))
        digits.insert(0, static_cast<std::size_t>(headSizeNum) - digits.size(), '0');
    return digits + citadel::crypto::SecureRandomText(static_cast<std::size_t>(n), randomChar());
}

// Maps an original path to its flattened name, "ui/icons/a.png" to "ui_icons_a.png", and must use
// the same "_" as EncryptWithFileInfos. The random prefix added later is not part of the result.
std::string IOSBundleToXXTea::DecryptPath(const std::string& path) {
    Logger::Log("IOS_Assets_ChangeName = {0}", BoolText(AssetConst::IOS_Assets_ChangeName));
    if (!AssetConst::IOS_Assets_ChangeName) return path;
    std::string flat = path;
    std::replace_if(flat.begin(), flat.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    Logger::Log("oldPath = {0}, newPath = {1}", path, flat);
    return flat;
}

void IOSBundleToXXTea::SetXXTeaKeyStr() { AssetConst::XXTeaKeyStr() = SaveRandomXXTeaKey(keyCount); }

// A negative count is treated as 0 and gives an empty text.
std::string IOSBundleToXXTea::SaveRandomXXTeaKey(int count) {
    return citadel::crypto::SecureRandomText(static_cast<std::size_t>(std::max(count, 0)), randomChar());
}

void IOSBundleToXXTea::SetEncryptParam() {
    randNameStr = SaveRandomXXTeaKey(nameCount);
    // Finds the smallest and largest numbers with headSizeNum digits: for 3, low goes 1, 10, 100
    // and randHigh is 999. headSizeNum must not exceed 9, or low * 10 no longer fits 32 bits.
    std::int32_t low = 1;
    for (std::int32_t i = 1; i < headSizeNum; ++i) low *= 10;
    randLow = low;
    randHigh = low * 10 - 1;
}

void IOSBundleToXXTea::Run(const std::string& root, std::function<void(const std::string&)> progress) {
    if (!IsFolder(root)) throw citadel::ScriptError("not a folder: \"" + root + "\"");
    // Checked before anything is moved, so a missing key leaves the folder unchanged.
    if (AssetConst::IOS_Assets_UseXXtea && AssetConst::XXTeaKeyStr().empty())
        throw citadel::ScriptError("scrambling needs a non-empty key");
    DicChangeName.clear();
    IOSStreamingFileSizes.clear();
    // Set here as well because EncryptWithPath returns before setting it when renaming is off,
    // while _RelativePath below needs it in either case.
    bundlePath = root;
    EncryptWithPath(root);
    // Sizes are taken after flattening, so the keys are the names _EncryptOneFile will look up,
    // and before scrambling, so they are the sizes of the original content.
    for (const auto& file : Core::FileTool::GetAllFilePaths(root, "*", 1))
        IOSStreamingFileSizes[_RelativePath(file)] = std::to_string(Core::FileTool::GetFileSize(file));
    // Cleared however the run ends.
    struct ProgressScope {
        ~ProgressScope() { _progress = nullptr; }
    } scope;
    _progress = std::move(progress);
    _done = 0;
    EncryptWithFileInfo(EntriesOf(root));
}
