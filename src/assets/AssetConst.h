// The client's content locations, file extensions, separators and content
// categories, and the small operations that build content paths and turn the
// catalogue texts into maps and back.
//
// Three storage locations hold content: the package's streaming folder
// (read only, "/and/" appended), the update cache (one folder per
// application version) and the remote-bundle store (shared by all
// versions). Every bundle file is one of them + a bundle path + an
// extension; "+" is plain concatenation everywhere here.
//
// The three folder settings are made from the application's folders the
// first time one of them is read, so the app can set its folders first; the
// two key strings likewise from the build settings. They are references,
// readable and writable.
// Process-wide, main thread only. Converters called by scripts throw
// citadel::ScriptError on malformed text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum AssetType : std::int32_t {
    def = 0,
    font = 1,
    shader = 2,
    appSources = 3,
    gui = 4,
    common = 5,
    scene = 6,
    effect = 7,
    equip = 8,
    role = 9,
    others = 10,
    texture = 11,
    sound = 12,
    lua = 13,
    terrain = 14,
    animation = 15,
    Localization = 16,
    RoleTexture = 17,
    StringKey = 18,
    Video = 19,
};

// A string map that enumerates in insertion order, as the catalogue texts
// are written back in the order they were read.
class OrderedDic {
public:
    using Entry = std::pair<std::string, std::string>;

    // Throws citadel::ScriptError when `key` is present already.
    void Add(std::string key, std::string value);
    bool ContainsKey(std::string_view key) const;
    // nullptr when absent.
    const std::string* Find(std::string_view key) const;
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
    std::map<std::string, std::size_t, std::less<>> _index;
};

class AssetConst {
public:
    static constexpr std::string_view FILE_SEPARATOR = "/";
    static constexpr std::string_view PLATFROM_DIR_NAME = "and";
    static constexpr std::string_view SEPARATOR_PLATFROM_DIR_SEPARATOR = "/and/";
    static constexpr std::string_view PLATFROM_DIR = "/and/";
    static constexpr std::string_view PLATFROM_DIR_SEPARATOR = "and/";
    static constexpr std::string_view APP_STREAM_FILES = "streamingFiles";
    static constexpr std::string_view APP_LANGUAGE_LOCALIZATION = "LocalLabel/LocalizationLabel";
    static constexpr std::string_view APP_STRING_KEY = "StringKey";
    static constexpr std::string_view StringKey_FILE_GAP = "&#&";
    static constexpr std::string_view StringKey_FILE_INFO_GAP = "@#@";
    static constexpr std::string_view BUNDLE_EXTENSION = ".respak";
    static constexpr std::string_view TEXT_EXTENSION = ".txt";
    static constexpr std::string_view FLG_GAP = ";";
    static constexpr std::string_view FILE_GAP = ",";
    static constexpr std::string_view FILE_INFO_GAP = ":";
    static constexpr std::int32_t BASE_VERSION_NUMBER = 1;
    static constexpr std::string_view VERSION_GAP = ",";
    static constexpr std::string_view VERSION_SIZE_GAP = "=";
    static constexpr bool bundlesluaWillEncrypt = false;

    // The text cipher inputs (build settings "aes_iv", "aes_salt",
    // "aes_password"): IV and salt as Base64 of 16 bytes, the password.
    static std::string key1();
    static std::string key2();
    static std::string key3();

    // Folder settings, made on first read (see the file comment).
    static std::string& localCacheURI();     // persistent folder + "/assets/"
    static std::string& Bundle_Cache_Path();  // first localCacheURI + "remote_bundle/"
    static std::string& localStreamURI();     // streaming folder + "/and/"

    static bool IOS_Assets_UseXXtea;
    static bool IOS_Assets_ChangeName;
    static bool IOS_Assets_ChangeSize;
    static std::string& XXTeaKeyStr();        // build setting "xxtea_key"
    static std::string& XXTeaKeyStrSimple();  // build setting "xxtea_key_simple"
    static bool appSplit;
    static bool checkLuaMD5;
    static bool IOS_Main_Package;
    static std::string APP_CHANGE_NAME_FILES;
    static std::string ENCRYPT_BUNDLE_EXTENSION;

    // Layer masks of the named engine layers, computed once: 1 << (index & 31),
    // so a layer the engine does not know (-1) gives bit 31.
    static std::int32_t PHY_LAYER();
    static std::int32_t WATER_LAYER();
    static std::int32_t SAFETY_LAYER();
    static std::int32_t GRASS_LAYER();

    static void InitPath(std::int32_t appVer);
    static std::string GetCacheURI(std::int32_t appVer);
    static std::string GetBundleLocalPath(std::string_view path);
    static std::string GetBundleCachePath(std::string_view path);
    static std::string GetBundleStreamingPath(std::string_view path, std::string_view extension);
    static std::string GetPathWithoutExtension(std::string_view path);
    static std::string RemovePathExtension(std::string_view path);
    static std::string GetEncryptBundleExtension();
    static std::string GetAssetDir(AssetType t);
    static std::vector<AssetType> GetAllType();

    // "a.png:b.png,..." into a/ -> b/ paths without extensions.
    static OrderedDic StrToDic(std::string_view ver);
    // "k:v<split>k:v..." with both halves unchanged.
    static OrderedDic VerToDic(std::string_view ver, std::string_view split);
    // Inverse of VerToDic; "" for an empty map.
    static std::string DicToVer(const OrderedDic& ds, std::string_view split);
    // "1@#@text&#&2@#@text" into int32 keys.
    static std::map<std::int32_t, std::string> StringKeyVerToDic(std::string_view ver);
    // As StringKeyVerToDic with regular-expression separators and string keys.
    static OrderedDic _StrToDic(std::string_view str, const std::string& split1, const std::string& split2);

    // AES-256-CBC with the key derived from key3 and key2, IV key1; no
    // header. Throws citadel::ScriptError ("null0"/"null4" for empty input,
    // "null3"/"null5" for an empty password, or the cipher's failure).
    static std::string AESEncrypt(std::string_view bytes);
    static std::string AESDecrypt(std::string_view bytes);
    // The text forms are the same operations on UTF-8 bytes.
    static std::string AESEncryptText(std::string_view text) { return AESEncrypt(text); }
    static std::string AESDecryptText(std::string_view text) { return AESDecrypt(text); }
    // UTF-16 unit shift (+3 even, +2 odd), then Base64; and back.
    static std::string SimpleEncrypt(std::string_view str);
    static std::string SimpleDecrypt(std::string_view str);
    // MD5 of the file's bytes, 32 lower-case digits; throws when unreadable.
    static std::string GetMD5(const std::string& path);

    // Back to the first-touch state (tests, engine reset).
    static void ResetForTests();
};
