/*
 * Builds content paths from lazily made folder settings and converts catalogue texts to
 * insertion-ordered maps and back. The folder and key accessors hand out references into two
 * process-wide slots, each filled on first use and emptied by ResetForTests, so the path builders
 * see whatever was last written through those references. InitPath should run before local bundle
 * paths are built, because it moves the update cache to the folder of one application version. The
 * text converters share one pipeline: split into entries, split each entry into halves, then Add,
 * which rejects repeats. Cipher calls pass straight through to AssetCipher, and the layer masks
 * are computed once per process.
 */
#include "assets/AssetConst.h"

#include <optional>
#include <regex>

#include "crypto/AssetCipher.h"
#include "diagnostics/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/ScriptError.h"

using citadel::ScriptError;
using citadel::engine::Application;
using citadel::engine::BuildSettings;

// ---- OrderedDic -------------------------------------------------------------

void OrderedDic::Add(std::string key, std::string value) {
    // The check comes before either container is touched, so a rejected key leaves the map as it
    // was.
    if (_index.count(key) > 0) throw ScriptError("An item with the same key has already been added. Key: " + key);
    // The index stores the position the entry is about to take, so this must run before the
    // append. It also copies the key, which the next line moves away. Entries are never removed,
    // so stored positions stay valid.
    _index.emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
}

bool OrderedDic::ContainsKey(std::string_view key) const { return _index.find(key) != _index.end(); }

const std::string* OrderedDic::Find(std::string_view key) const {
    const auto it = _index.find(key);
    // The pointer leads into the entry vector, so a later Add may reallocate and invalidate it;
    // use it before adding more.
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

// ---- settings -----------------------------------------------------------------

bool AssetConst::IOS_Assets_UseXXtea = false;
// Plain settings with their start values. ResetForTests repeats each value by hand, so a changed
// default has to be changed there too.
bool AssetConst::IOS_Assets_ChangeName = false;
bool AssetConst::IOS_Assets_ChangeSize = false;
bool AssetConst::appSplit = false;
bool AssetConst::checkLuaMD5 = false;
bool AssetConst::IOS_Main_Package = false;
std::string AssetConst::APP_CHANGE_NAME_FILES = "EnterMd5hash";
std::string AssetConst::ENCRYPT_BUNDLE_EXTENSION = ".autorotation";

namespace {

struct Folders {
    std::string localCacheURI;
    std::string bundleCachePath;
    std::string localStreamURI;
};

// The member initializers read the build settings when the object is constructed, which is when
// the slot is first filled. Later writes through the accessors change only these copies, not the
// build settings.
struct Keys {
    std::string xxtea = citadel::engine::BuildSettings::Get("xxtea_key");
    std::string xxteaSimple = citadel::engine::BuildSettings::Get("xxtea_key_simple");
};

// A function-local static exists from its first use, whatever the order in which other globals are
// initialized; the optional lets ResetForTests empty it so that the keys are read again.
std::optional<Keys>& KeySlot() {
    static std::optional<Keys> keys;
    return keys;
}

Keys& KeysMadeOnFirstUse() {
    auto& slot = KeySlot();
    if (!slot) slot.emplace();
    return *slot;
}

std::optional<Folders>& FolderSlot() {
    static std::optional<Folders> folders;
    return folders;
}

Folders& FoldersMadeOnFirstUse() {
    auto& slot = FolderSlot();
    if (!slot) {
        Folders made;
        made.localCacheURI = Application::persistentFolder() + "/assets/";
        // Derived once from the unversioned cache folder. InitPath later replaces only
        // localCacheURI, so the remote-bundle store stays at "/assets/remote_bundle/" for every
        // application version.
        made.bundleCachePath = made.localCacheURI + "remote_bundle/";
        made.localStreamURI = Application::streamingFolder() + std::string(AssetConst::PLATFROM_DIR);
        slot = std::move(made);
    }
    return *slot;
}

// Splits at every occurrence of `separator` (taken literally); an empty
// separator leaves the text whole.
std::vector<std::string_view> SplitLiteral(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // Searching for an empty separator would match at the same position forever, so the loop below
    // would never end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // The pieces are views into the caller's text and live only as long as it does. N separators
    // give N + 1 pieces: "a,,b," becomes "a", "", "b", "".
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Splits at every non-empty match of `pattern`; the piece after the last
// match is kept even when empty, as the literal splits keep it.
std::vector<std::string> SplitRegex(const std::string& text, const std::string& pattern) {
    try {
        const std::regex separator(pattern);
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), separator), end; it != end; ++it) {
            // An empty match separates nothing; skipping it keeps a pattern such as "x*" from
            // cutting between all characters.
            if (it->length() == 0) continue;
            const auto at = static_cast<std::size_t>(it->position());
            pieces.push_back(text.substr(from, at - from));
            from = at + static_cast<std::size_t>(it->length());
        }
        pieces.push_back(text.substr(from));
        return pieces;
    } catch (const std::regex_error& e) {
        // Both a malformed pattern and a failure while matching end up here, so script callers
        // have only ScriptError to handle.
        throw ScriptError("bad separator pattern \"" + pattern + "\": " + e.what());
    }
}

// The two halves of an entry split at every `separator`; throws when the
// entry has no second half.
std::pair<std::string_view, std::string_view> TwoHalves(std::string_view entry, std::string_view separator) {
    // Pieces past the second are dropped: "a:b:c" split at ":" gives "a" and "b". The returned
    // views point into the entry's text, not into the local vector, so they outlive this call.
    const auto pieces = SplitLiteral(entry, separator);
    if (pieces.size() < 2)
        throw ScriptError("Index was outside the bounds of the array: no \"" + std::string(separator) +
                          "\" in entry \"" + std::string(entry) + "\"");
    return {pieces[0], pieces[1]};
}

// Only logs the repeat; the refusal itself comes from the Add that follows in the callers.
void WarnRepeat(const OrderedDic& map, std::string_view first) {
    if (map.ContainsKey(first)) Logger::LogError("repeat path error : " + std::string(first));
}

std::string BuildSetting(std::string_view key) { return BuildSettings::Get(key); }

}  // namespace

// These three read the build settings on every call, unlike the two XXTEA keys, which are kept
// after the first read.
std::string AssetConst::key1() { return BuildSetting("aes_iv"); }
std::string AssetConst::key2() { return BuildSetting("aes_salt"); }
std::string AssetConst::key3() { return BuildSetting("aes_password"); }

std::string& AssetConst::localCacheURI() { return FoldersMadeOnFirstUse().localCacheURI; }
std::string& AssetConst::Bundle_Cache_Path() { return FoldersMadeOnFirstUse().bundleCachePath; }
std::string& AssetConst::localStreamURI() { return FoldersMadeOnFirstUse().localStreamURI; }
std::string& AssetConst::XXTeaKeyStr() { return KeysMadeOnFirstUse().xxtea; }
std::string& AssetConst::XXTeaKeyStrSimple() { return KeysMadeOnFirstUse().xxteaSimple; }

// ---- paths ----------------------------------------------------------------------

void AssetConst::InitPath(std::int32_t appVer) { localCacheURI() = GetCacheURI(appVer); }

// Asks for the persistent folder on each call and does not use the stored cache setting. Version
// 12 gives the persistent folder + "/assets/12/".
std::string AssetConst::GetCacheURI(std::int32_t appVer) {
    return Application::persistentFolder() + "/assets/" + std::to_string(appVer) + "/";
}

// Follows the current cache setting: after InitPath(12), "GUI/main" gives the persistent folder +
// "/assets/12/GUI/main.respak". The path must come without its extension.
std::string AssetConst::GetBundleLocalPath(std::string_view path) {
    return localCacheURI() + std::string(path) + std::string(BUNDLE_EXTENSION);
}

std::string AssetConst::GetBundleCachePath(std::string_view path) {
    return Bundle_Cache_Path() + std::string(path) + std::string(BUNDLE_EXTENSION);
}

std::string AssetConst::GetBundleStreamingPath(std::string_view path, std::string_view extension) {
    return localStreamURI() + std::string(path) + std::string(extension);
}

std::string AssetConst::GetPathWithoutExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view directory;
    std::string_view file = path;
    if (slash != std::string_view::npos) {
        directory = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
        file = path.substr(slash + 1);
    }
    // Looking for the dot in the file part alone leaves dots in folder names intact: "v1.2/icon"
    // stays whole. The slash below is added even without a folder, so "b.png" gives "/b".
    if (const auto dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
    return std::string(directory) + "/" + std::string(file);
}

// Cuts at the last dot of the whole text and adds no slash: "b.png" gives "b", "a/b.c.png" gives
// "a/b.c". A text whose only dot comes first, such as ".txt", is returned unchanged.
std::string AssetConst::RemovePathExtension(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string AssetConst::GetEncryptBundleExtension() { return ENCRYPT_BUNDLE_EXTENSION; }

std::string AssetConst::GetAssetDir(AssetType t) {
    static const std::map<AssetType, std::string_view> _assets = {
        {font, "Font/"},           {shader, "Shader/"},     {appSources, "AppSources/"},
        {gui, "GUI/"},             {common, "Common/"},     {scene, "Scenes/"},
        {effect, "Effect/"},       {equip, "Equip/"},       {role, "Roles/"},
        {others, "Others/"},       {texture, "Texture/"},   {sound, "Sound/"},
        {lua, "Lua/"},             {terrain, "Terrains/"},  {animation, "Animations/"},
        {Localization, "Localization/"}, {RoleTexture, "RoleTexture/"}, {Video, "Video/"},
    };
    // def and StringKey have no folder in the table and give an empty string.
    const auto it = _assets.find(t);
    return it == _assets.end() ? std::string() : std::string(it->second);
}

std::vector<AssetType> AssetConst::GetAllType() {
    std::vector<AssetType> all;
    // Counts through the values 1 to 19, so def is left out and StringKey is included. This relies
    // on the enum having no gaps and on Video staying last.
    for (std::int32_t v = font; v <= Video; ++v) all.push_back(static_cast<AssetType>(v));
    return all;
}

// ---- catalogue texts --------------------------------------------------------------

OrderedDic AssetConst::StrToDic(std::string_view ver) {
    OrderedDic map;
    // Splitting an empty text would give one empty entry, which TwoHalves refuses, so no text has
    // to mean an empty map here. For the same reason a trailing comma throws.
    if (ver.empty()) return map;
    for (const auto entry : SplitLiteral(ver, FILE_GAP)) {
        const auto [first, second] = TwoHalves(entry, FILE_INFO_GAP);
        WarnRepeat(map, first);
        // Keys lose their extension before they are added, so "a/x.png" and "a/x.jpg" both become
        // "a/x" and the second one throws.
        map.Add(GetPathWithoutExtension(first), GetPathWithoutExtension(second));
    }
    return map;
}

OrderedDic AssetConst::VerToDic(std::string_view ver, std::string_view split) {
    OrderedDic map;
    if (ver.empty()) return map;
    for (const auto entry : SplitLiteral(ver, split)) {
        const auto [first, second] = TwoHalves(entry, FILE_INFO_GAP);
        // Runs before Add so that the repeated path reaches the log before the exception ends the
        // conversion.
        WarnRepeat(map, first);
        map.Add(std::string(first), std::string(second));
    }
    return map;
}

std::string AssetConst::DicToVer(const OrderedDic& ds, std::string_view split) {
    std::string out;
    bool firstEntry = true;
    for (const auto& [key, value] : ds) {
        // The separator goes between entries and never after the last, since VerToDic would throw
        // on the empty entry that follows. A text reads back the same only if no key or value
        // contains the separator or ":".
        if (!firstEntry) out += split;
        firstEntry = false;
        out += key;
        out += FILE_INFO_GAP;
        out += value;
    }
    return out;
}

std::map<std::int32_t, std::string> AssetConst::StringKeyVerToDic(std::string_view ver) {
    std::map<std::int32_t, std::string> map;
    if (ver.empty()) return map;
    for (const auto entry : SplitLiteral(ver, StringKey_FILE_GAP)) {
        const auto [first, second] = TwoHalves(entry, StringKey_FILE_INFO_GAP);
        // The result is ordered by number, not by position in the text. One bad or repeated key
        // throws and discards the whole conversion.
        const auto key = citadel::engine::ParseInt32(first);
        if (!key) throw ScriptError("Input string was not in a correct format: \"" + std::string(first) + "\"");
        if (!map.emplace(*key, std::string(second)).second)
            throw ScriptError("An item with the same key has already been added. Key: " + std::to_string(*key));
    }
    return map;
}

OrderedDic AssetConst::_StrToDic(std::string_view str, const std::string& split1, const std::string& split2) {
    OrderedDic map;
    if (str.empty()) return map;
    // Both separators are regular expressions, so a literal "." or "|" must be escaped by the
    // caller. With "," and "=", the text "a=1,b=2" gives a -> 1 and b -> 2.
    for (const auto& entry : SplitRegex(std::string(str), split1)) {
        const auto halves = SplitRegex(entry, split2);
        if (halves.size() < 2)
            throw ScriptError("Index was outside the bounds of the array: entry \"" + entry + "\"");
        map.Add(halves[0], halves[1]);
    }
    return map;
}

// ---- ciphers ------------------------------------------------------------------------

// The cipher keeps the decoded IV and salt and the derived key between calls.
std::string AssetConst::AESEncrypt(std::string_view bytes) { return citadel::crypto::AssetCipher::AESEncrypt(bytes); }

std::string AssetConst::AESDecrypt(std::string_view bytes) { return citadel::crypto::AssetCipher::AESDecrypt(bytes); }

std::string AssetConst::SimpleEncrypt(std::string_view str) { return citadel::crypto::AssetCipher::SimpleEncrypt(str); }

std::string AssetConst::SimpleDecrypt(std::string_view str) { return citadel::crypto::AssetCipher::SimpleDecrypt(str); }

std::string AssetConst::GetMD5(const std::string& path) { return citadel::crypto::AssetCipher::GetMD5(path); }

void AssetConst::ResetForTests() {
    // Destroys the stored folders, so references taken earlier from the accessors dangle after
    // this. The next read builds them again from the application's current folders; the keys below
    // behave likewise.
    FolderSlot().reset();
    IOS_Assets_UseXXtea = false;
    IOS_Assets_ChangeName = false;
    IOS_Assets_ChangeSize = false;
    KeySlot().reset();
    appSplit = false;
    checkLuaMD5 = false;
    IOS_Main_Package = false;
    APP_CHANGE_NAME_FILES = "EnterMd5hash";
    ENCRYPT_BUNDLE_EXTENSION = ".autorotation";
}

// ---- layer masks ----------------------------------------------------------------------

namespace {

// A layer with index 4 gives 16. An unknown layer gives bit 31, a negative number, so test a
// masked result against zero with "!=" and not ">".
std::int32_t MaskOfLayer(std::string_view name) {
    return citadel::engine::LayerMask::Bit(citadel::engine::LayerMask::LayerIndex(name));
}

}  // namespace

// The mask is looked up on the first call and kept for the rest of the process, ResetForTests
// included; the three below work the same way.
std::int32_t AssetConst::PHY_LAYER() {
    static const std::int32_t mask = MaskOfLayer("Phy");
    return mask;
}

std::int32_t AssetConst::WATER_LAYER() {
    static const std::int32_t mask = MaskOfLayer("Water_Phy");
    return mask;
}

std::int32_t AssetConst::SAFETY_LAYER() {
    static const std::int32_t mask = MaskOfLayer("Safety");
    return mask;
}

std::int32_t AssetConst::GRASS_LAYER() {
    static const std::int32_t mask = MaskOfLayer("Grass");
    return mask;
}
