/*
 * Exposes AssetConst and the AssetType enum to Lua as globals. Fixed texts go over as constants,
 * changeable settings as static fields or as properties that reach the C++ string, and the path,
 * version and encryption helpers as functions. The dictionary helpers are wrapped in lambdas that
 * turn OrderedDic into a std::map and back through ToTable and FromTable, which replaces the
 * dictionary's own order by key order.
 */
#include "assets/AssetConst.h"
#include "assets/detail/Bindings.h"
#include "platform/engine/ScriptFiles.h"
#include "platform/lua/LuaBind.h"

namespace citadel::assets {

namespace {

// Copies the entries into a std::map, which sorts by key, so the sequence held by `dic` is not
// kept. Keys compare as text, not as numbers: entries "9" and "10" come out with "10" first. Code
// that depends on the order has to work on the OrderedDic before this step.
std::map<std::string, std::string> ToTable(const OrderedDic& dic) {
    return {dic.begin(), dic.end()};
}

// Adds the pairs in the key order of the std::map, whatever order the script wrote them in: a
// table with b and a reaches Add as a, then b.
OrderedDic FromTable(const std::map<std::string, std::string>& table) {
    OrderedDic dic;
    for (const auto& [key, value] : table) dic.Add(key, value);
    return dic;
}

// A settings string as a read-write static property.
template <std::string& (*Setting)()>
void StringSetting(lua::ClassBuilder<AssetConst>& cls, std::string_view name) {
    // `Setting` is a function returning a reference, so both lambdas reach the live string at each
    // access: a value changed by C++ code is what a script reads next, and a script's assignment
    // is what C++ code reads next. The getter's deduced return type drops the reference, so the
    // script side is given a copy. Being a template argument, `Setting` needs no capture.
    cls.StaticProperty(
        name, [] { return Setting(); }, [](std::string value) { Setting() = std::move(value); });
}

}  // namespace

void Bind_AssetConst(lua::LuaState& state) {
    auto global = lua::Namespace(state, "");
    // The quoted names are what scripts write, so they follow the enumerators' mixed case ("def"
    // but "Localization"). The list is kept by hand: a new enumerator is unknown to scripts until
    // it is added here.
    global.Enum<AssetType>("AssetType", {{"def", AssetType::def},
                                         {"font", AssetType::font},
                                         {"shader", AssetType::shader},
                                         {"appSources", AssetType::appSources},
                                         {"gui", AssetType::gui},
                                         {"common", AssetType::common},
                                         {"scene", AssetType::scene},
                                         {"effect", AssetType::effect},
                                         {"equip", AssetType::equip},
                                         {"role", AssetType::role},
                                         {"others", AssetType::others},
                                         {"texture", AssetType::texture},
                                         {"sound", AssetType::sound},
                                         {"lua", AssetType::lua},
                                         {"terrain", AssetType::terrain},
                                         {"animation", AssetType::animation},
                                         {"Localization", AssetType::Localization},
                                         {"RoleTexture", AssetType::RoleTexture},
                                         {"StringKey", AssetType::StringKey},
                                         {"Video", AssetType::Video}});
    // Held in a named variable because StringSetting takes the builder by reference; the call
    // chain is broken off for those calls and taken up again on `cls` after them.
    auto cls = global.Class<AssetConst>("AssetConst");
    // These names are the scripts' interface: a script reading PLATFROM_DIR depends on that exact
    // spelling. The texts are wrapped in std::string, so they all reach the binder as one type.
    cls.Constructor<>()
        .Constant("FILE_SEPARATOR", std::string(AssetConst::FILE_SEPARATOR))
        .Constant("PLATFROM_DIR_NAME", std::string(AssetConst::PLATFROM_DIR_NAME))
        .Constant("SEPARATOR_PLATFROM_DIR_SEPARATOR", std::string(AssetConst::SEPARATOR_PLATFROM_DIR_SEPARATOR))
        .Constant("PLATFROM_DIR", std::string(AssetConst::PLATFROM_DIR))
        .Constant("PLATFROM_DIR_SEPARATOR", std::string(AssetConst::PLATFROM_DIR_SEPARATOR))
        .Constant("APP_STREAM_FILES", std::string(AssetConst::APP_STREAM_FILES))
        .Constant("APP_LANGUAGE_LOCALIZATION", std::string(AssetConst::APP_LANGUAGE_LOCALIZATION))
        .Constant("APP_STRING_KEY", std::string(AssetConst::APP_STRING_KEY))
        .Constant("StringKey_FILE_GAP", std::string(AssetConst::StringKey_FILE_GAP))
        .Constant("StringKey_FILE_INFO_GAP", std::string(AssetConst::StringKey_FILE_INFO_GAP))
        .Constant("BUNDLE_EXTENSION", std::string(AssetConst::BUNDLE_EXTENSION))
        .Constant("TEXT_EXTENSION", std::string(AssetConst::TEXT_EXTENSION))
        .Constant("FLG_GAP", std::string(AssetConst::FLG_GAP))
        .Constant("FILE_GAP", std::string(AssetConst::FILE_GAP))
        .Constant("FILE_INFO_GAP", std::string(AssetConst::FILE_INFO_GAP))
        .Constant("BASE_VERSION_NUMBER", AssetConst::BASE_VERSION_NUMBER)
        .Constant("VERSION_GAP", std::string(AssetConst::VERSION_GAP))
        .Constant("VERSION_SIZE_GAP", std::string(AssetConst::VERSION_SIZE_GAP))
        .Constant("bundlesluaWillEncrypt", AssetConst::bundlesluaWillEncrypt)
        .StaticProperty("key1", &AssetConst::key1)
        .StaticProperty("key2", &AssetConst::key2)
        .StaticProperty("key3", &AssetConst::key3);
    // These settings are accessor functions rather than data members, so they go through
    // StringSetting and not StaticField.
    StringSetting<&AssetConst::localCacheURI>(cls, "localCacheURI");
    StringSetting<&AssetConst::Bundle_Cache_Path>(cls, "Bundle_Cache_Path");
    StringSetting<&AssetConst::localStreamURI>(cls, "localStreamURI");
    cls.StaticField("IOS_Assets_UseXXtea", &AssetConst::IOS_Assets_UseXXtea)
        .StaticField("IOS_Assets_ChangeName", &AssetConst::IOS_Assets_ChangeName)
        .StaticField("IOS_Assets_ChangeSize", &AssetConst::IOS_Assets_ChangeSize);
    StringSetting<&AssetConst::XXTeaKeyStr>(cls, "XXTeaKeyStr");
    StringSetting<&AssetConst::XXTeaKeyStrSimple>(cls, "XXTeaKeyStrSimple");
    // The four layer properties further down this chain are given a getter and no setter, as key1
    // to key3 are above.
    cls.StaticField("appSplit", &AssetConst::appSplit)
        .StaticField("checkLuaMD5", &AssetConst::checkLuaMD5)
        .StaticField("IOS_Main_Package", &AssetConst::IOS_Main_Package)
        .StaticField("APP_CHANGE_NAME_FILES", &AssetConst::APP_CHANGE_NAME_FILES)
        .StaticField("ENCRYPT_BUNDLE_EXTENSION", &AssetConst::ENCRYPT_BUNDLE_EXTENSION)
        .StaticProperty("PHY_LAYER", &AssetConst::PHY_LAYER)
        .StaticProperty("WATER_LAYER", &AssetConst::WATER_LAYER)
        .StaticProperty("SAFETY_LAYER", &AssetConst::SAFETY_LAYER)
        .StaticProperty("GRASS_LAYER", &AssetConst::GRASS_LAYER)
        .Function("InitPath", &AssetConst::InitPath)
        .Function("GetCacheURI", &AssetConst::GetCacheURI)
        .Function("GetBundleLocalPath", &AssetConst::GetBundleLocalPath)
        .Function("GetBundleCachePath", &AssetConst::GetBundleCachePath)
        .Function("GetBundleStreamingPath", &AssetConst::GetBundleStreamingPath)
        .Function("GetPathWithoutExtension", &AssetConst::GetPathWithoutExtension)
        .Function("RemovePathExtension", &AssetConst::RemovePathExtension)
        .Function("GetEncryptBundleExtension", &AssetConst::GetEncryptBundleExtension)
        .Function("GetAssetDir", &AssetConst::GetAssetDir)
        .Function("GetAllType", &AssetConst::GetAllType)
        // An absent text reads as an empty one: both give an empty map.
        .Function("StrToDic",
                  [](std::optional<std::string_view> ver) { return ToTable(AssetConst::StrToDic(ver.value_or(""))); })
        .Function("VerToDic",
                  [](std::string_view ver, std::string_view split) { return ToTable(AssetConst::VerToDic(ver, split)); })
        .Function("DicToVer",
                  [](const std::map<std::string, std::string>& ds, std::string_view split) {
                      // DicToVer receives the pairs sorted by key, not in the script's order: {b =
                      // "2", a = "1"} arrives as a, then b. A text taken apart by VerToDic and put
                      // together again here can therefore list its entries in a different order.
                      return AssetConst::DicToVer(FromTable(ds), split);
                  })
        .Function("StringKeyVerToDic",
                  [](std::optional<std::string_view> ver) { return AssetConst::StringKeyVerToDic(ver.value_or("")); })
        .Function("_StrToDic",
                  [](std::string_view str, const std::string& split1, const std::string& split2) {
                      // Both separators come from the script; the result is sorted by key like
                      // that of StrToDic and VerToDic.
                      return ToTable(AssetConst::_StrToDic(str, split1, split2));
                  })
        .Function("AESEncrypt", &AssetConst::AESEncrypt)
        .Function("AESDecrypt", &AssetConst::AESDecrypt)
        .Function("SimpleEncrypt", &AssetConst::SimpleEncrypt)
        .Function("SimpleDecrypt", &AssetConst::SimpleDecrypt)
        .Function("GetMD5", [](std::string_view path) {
            // The script's path is first resolved by ScriptPath for read access, and GetMD5 gets
            // only the resolved path. Binding &AssetConst::GetMD5 directly, as is done for the
            // neighbouring functions, would skip that step.
            return AssetConst::GetMD5(engine::ScriptPath(path, engine::ScriptAccess::Read));
        });
}

}  // namespace citadel::assets
