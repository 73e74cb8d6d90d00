/*
 * Keeps the current language and everything derived from it in static state, and answers text and
 * path lookups from that state. InitCurrLocalize is the centre: it reads the saved language,
 * derives the folder, font offset and text switches, then loads the label table. Init runs it
 * once, and SetCurLocalize saves a new language and runs it again. Text lookups read only the one
 * language column kept from the table, while path lookups combine the language folder with the
 * list of known bundles.
 */
#include "localization/LocalizeMgr.h"

#include <algorithm>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "assets/BundleCfg.h"
#include "assets/BundleLoader.h"
#include "diagnostics/Logger.h"
#include "platform/engine/RegularFile.h"
#include "platform/engine/ScriptError.h"
#include "platform/engine/SettingsStore.h"
#include "util/file/FileTool.h"

namespace GameFramework {

namespace {

// Has to stay above languageList, which copies it during static initialisation, and that runs in
// order of definition.
const std::vector<std::string> kDefaultLanguages = {"CN", "VN", "TH", "EN", "KR", "TW"};
constexpr std::string_view kInitialLanguage = "EN";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty search text would be found at every position, and the loop below would not end.
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string WithoutCR(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string AsciiLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsTextAssetType(std::string_view type) {
    return type == "txt" || type == "json" || type == "bytes" || type == "text";
}

std::string RestoreForms(std::string_view text, std::string_view lineFeed, std::string_view quote) {
    std::string out(text);
    // Only these four spellings are recognised; "[Ascii=10]", for instance, stays in the text as
    // it is.
    for (const auto form : {"[ASCII=10]", "[ASCII = 10]", "[ascii=10]", "[ascii = 10]"})
        out = ReplaceAll(std::move(out), form, lineFeed);
    for (const auto form : {"[ASCII=34]", "[ASCII = 34]", "[ascii=34]", "[ascii = 34]"})
        out = ReplaceAll(std::move(out), form, quote);
    return out;
}

// The JSON text with a name given twice in one object (a language listed
// twice for a text, or a text listed twice) keeping its first value; each
// repeat is logged instead of failing the whole table.
nlohmann::json ParseKeepingFirstKeys(std::string_view json) {
    std::vector<std::set<std::string>> seen;  // the names of each open object
    const auto keepFirst = [&seen](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) seen.emplace_back();
        else if (event == Event::object_end && !seen.empty()) seen.pop_back();
        else if (event == Event::key && !seen.empty() && !seen.back().insert(parsed.get<std::string>()).second) {
            Logger::LogError("label table: \"{0}\" is listed twice; the first is kept", parsed.get<std::string>());
            // Rejecting the key event drops the name together with its value. Otherwise the parser
            // would let the last value win: {"a":{"EN":"x","EN":"y"}} yields "x" here, not "y".
            return false;
        }
        return true;
    };
    return nlohmann::json::parse(json.begin(), json.end(), keepFirst);
}

}  // namespace

std::string LocalizeMgr::Localization_Bundle = "Localization/localization";
std::vector<std::string> LocalizeMgr::languageList = kDefaultLanguages;
std::int32_t LocalizeMgr::Label_FontSize_offset = 0;
std::map<std::string, std::int32_t> LocalizeMgr::fontSizeOffset;
std::map<std::string, bool> LocalizeMgr::fontSpaceLineFeedDic;
std::map<std::string, bool> LocalizeMgr::fontReduceLastWidthDic = {{"TH", true}};
std::map<std::string, bool> LocalizeMgr::fontEastern = {{"TH", true}};
bool LocalizeMgr::IsTranslation = false;
// Built once from the initial language and not changed by a switch, so the saved choice is found
// under the same key whatever the language.
std::string LocalizeMgr::languageKey = "LanguageKey" + std::string(kInitialLanguage);
bool LocalizeMgr::isInit = false;
bool LocalizeMgr::TextSpaceLineFeed = false;
bool LocalizeMgr::TextReduceLastWidth = false;
bool LocalizeMgr::TextEastern = false;
std::string LocalizeMgr::_curLocalize = std::string(kInitialLanguage);
std::string LocalizeMgr::_localizeFolder = "/Lang_" + std::string(kInitialLanguage) + "/";
citadel::Callback<std::string> LocalizeMgr::_changeLanguageCallback;
std::map<std::string, std::string> LocalizeMgr::_curLabelLocalization;

void LocalizeMgr::Init() {
    if (isInit) return;
    isInit = true;
    InitCurrLocalize();
}

void LocalizeMgr::InitCurrLocalize() {
    BundleLoader::SetLocalizePathRewrite(&LocalizeMgr::GetLocalizePath);
    _curLocalize = citadel::engine::SettingsStore::Default().GetString(languageKey, _curLocalize);
    IsTranslation = _curLocalize != CN_Lang;
    // With "EN" this gives "/lang_en/", in the lower case that TransToCurLocalizePath searches
    // for.
    _localizeFolder = AsciiLower("/Lang_" + _curLocalize + "/");
    const auto offset = fontSizeOffset.find(_curLocalize);
    // A language without an entry goes back to 0 rather than keeping the offset of the previous
    // one.
    Label_FontSize_offset = offset == fontSizeOffset.end() ? 0 : offset->second;
    const auto apply = [](const std::map<std::string, bool>& map, bool& toolkitSwitch) {
        if (const auto it = map.find(_curLocalize); it != map.end()) toolkitSwitch = it->second;
    };
    apply(fontSpaceLineFeedDic, TextSpaceLineFeed);
    apply(fontReduceLastWidthDic, TextReduceLastWidth);
    apply(fontEastern, TextEastern);
    // Comes last because it picks the table column by _curLocalize, and its bundle request relies
    // on the path rewrite and folder set above.
    InitLabelLocalization();
}

void LocalizeMgr::InitLabelLocalization() {
    // Cleared before loading, so after a failed load, or when ReadJson throws, the table is empty
    // and GetTranslation gives back the source text instead of the previous language's.
    _curLabelLocalization.clear();
    auto* assets = AssetManager::Instance();
    const auto asset = assets ? assets->GetAsset(Localization_Bundle, "LabelLocalization") : nullptr;
    if (!citadel::bundle::Alive(asset) || !IsTextAssetType(asset->type())) {
        Logger::LogError("{0} LabelLocalization file load Failed!", Localization_Bundle);
        return;
    }
    for (const auto& [source, languages] : ReadJson(asset->text())) {
        // A text without an entry for the current language gets no row at all, so IsContainKey
        // answers false for it and SetTranslation refuses it.
        if (const auto it = languages.find(_curLocalize); it != languages.end())
            _curLabelLocalization[source] = it->second;
    }
}

const std::string& LocalizeMgr::CurLocalize() {
    // _curLocalize starts as "EN", not empty, so a call before Init returns "EN" without reading
    // the settings.
    if (_curLocalize.empty()) InitCurrLocalize();
    return _curLocalize;
}

void LocalizeMgr::SetCurLocalize(const std::string& value) {
    const bool listed = std::find(languageList.begin(), languageList.end(), value) != languageList.end();
    if (value == _curLocalize || !listed) {
        Logger::LogError("Language List don't contain key {0}", value);
        return;
    }
    // Must be saved before InitCurrLocalize, which reads the language back from the settings. The
    // callback follows last, so it sees the new folder, switches and label table.
    citadel::engine::SettingsStore::Default().SetString(languageKey, value);
    InitCurrLocalize();
    _changeLanguageCallback(value);
}

void LocalizeMgr::SetChangeLanguageCallback(citadel::Callback<std::string> callback) {
    _changeLanguageCallback = std::move(callback);
}

bool LocalizeMgr::IsContainKey(std::string_view key) { return _curLabelLocalization.count(std::string(key)) > 0; }

std::string LocalizeMgr::GetTranslation(std::string_view originalStr) {
    // Carriage returns are removed before the lookup, so "a\r\nb" is searched as "a\nb". The
    // stripped text is also what comes back when the row is missing or its translation is empty.
    auto plain = WithoutCR(originalStr);
    const auto it = _curLabelLocalization.find(plain);
    return it != _curLabelLocalization.end() && !it->second.empty() ? it->second : plain;
}

void LocalizeMgr::SetTranslation(std::string_view originalStr, std::string_view translation) {
    // Needs the exact key, since carriage returns are not stripped here. Only existing rows
    // change, and only in memory: the next InitLabelLocalization replaces them.
    const auto it = _curLabelLocalization.find(std::string(originalStr));
    if (it == _curLabelLocalization.end()) {
        Logger::LogError("Error! SetTranslation originalStr isn't find!! originalStr={0}, translation={1}",
                         std::string(originalStr), std::string(translation));
        return;
    }
    it->second = std::string(translation);
}

std::string LocalizeMgr::TransToCurLocalizePath(const std::string& path) {
    if (_curLocalize == CN_Lang || path.find("/lang_") == std::string::npos) return path;
    // Static, so the expression is compiled once and not for every path. It needs the closing
    // slash: "ui/lang_cn" alone does not match.
    static const std::regex languageFolder("/lang_\\w+/");
    auto result = std::regex_replace(path, languageFolder, _localizeFolder);
    // Drops the final "cn" and appends the language as written in _curLocalize. Under "EN",
    // "ui/lang_cn/main_cn" first becomes "ui/lang_en/main_cn" and then "ui/lang_en/main_EN".
    if (result.size() >= 3 && result.compare(result.size() - 3, 3, "_cn") == 0)
        result = result.substr(0, result.size() - 2) + _curLocalize;
    return result;
}

std::string LocalizeMgr::GetLocalizePath(const std::string& path) {
    const auto rewritten = TransToCurLocalizePath(path);
    // A path without a language folder comes back from the rewrite unchanged, so if it names a
    // bundle itself it is returned here, before the folder variant is tried.
    if (HasAsset(rewritten)) return rewritten;
    if (path.find("/lang_") != std::string::npos) return path;
    const auto slash = path.find('/');
    if (slash == std::string::npos) return path;
    // The folder goes in at the first slash only: under "EN", "ui/main/top" becomes
    // "ui/lang_en/main/top". If that is no bundle either, the caller gets its own path back.
    auto inFolder = path.substr(0, slash) + _localizeFolder + path.substr(slash + 1);
    return HasAsset(inFolder) ? inFolder : path;
}

bool LocalizeMgr::HasAsset(std::string_view ResPath) { return BundleCfg::HasBundle(ResPath); }

std::string LocalizeMgr::GetSpriteAtlasPath(std::string_view spriteAtlasName) {
    // Names the CN folder whatever the current language is.
    return "WidgetAtlas/Lang_CN/" + std::string(spriteAtlasName);
}

std::string LocalizeMgr::ReplaceLF(std::string_view text) {
    // Carriage returns go first, so "a\r\nb" becomes "a[ASCII=10]b"; RestoreLF brings back the
    // line feed but not the carriage return.
    return ReplaceAll(ReplaceAll(WithoutCR(text), "\n", "[ASCII=10]"), "\"", "[ASCII=34]");
}

std::string LocalizeMgr::RestoreLF(std::string_view text) { return RestoreForms(text, "\n", "\""); }

// Unlike RestoreLF, writes the two-character escapes, a backslash followed by n or by a quote, as
// they stand inside a quoted literal.
std::string LocalizeMgr::RestoreLF2(std::string_view text) { return RestoreForms(text, "\\n", "\\\""); }

LocalizeMgr::LabelTable LocalizeMgr::ReadJson(std::string_view json) {
    // Checked first, so text nested too deeply is refused before the parser sees it.
    if (!citadel::engine::JsonDepthWithin(json))
        throw citadel::ScriptError("label table: nested deeper than " + std::to_string(citadel::engine::kMaxJsonDepth));
    nlohmann::json parsed;
    try {
        parsed = ParseKeepingFirstKeys(json);
    } catch (const std::exception& e) {
        // Parser errors, including the one for empty input, are turned into ScriptError, so
        // callers have one exception type to handle.
        throw citadel::ScriptError(std::string("label table: ") + e.what());
    }
    if (!parsed.is_object()) throw citadel::ScriptError("label table: not a JSON object");
    LabelTable table;
    for (const auto& [source, languages] : parsed.items()) {
        // One malformed entry fails the whole table: the exception leaves before the return, so no
        // partly filled table gets out.
        if (!languages.is_object()) throw citadel::ScriptError("label table: entry \"" + source + "\" is not an object");
        auto& row = table[source];
        for (const auto& [language, text] : languages.items()) {
            if (!text.is_string())
                throw citadel::ScriptError("label table: text of \"" + source + "\" in " + language + " is not a string");
            row[language] = text.get<std::string>();
        }
    }
    return table;
}

LocalizeMgr::LabelTable LocalizeMgr::ReadJsonByFile(const std::string& filePath) {
    const auto text = Core::FileTool::ReadAllText(filePath);
    if (!text) throw citadel::ScriptError("label table: cannot read " + filePath);
    return ReadJson(*text);
}

LocalizeMgr::LabelTable LocalizeMgr::ReadJsonByByte(std::string_view bytes) { return ReadJson(bytes); }

// The saved language in the settings is not touched, so the next Init reads it again.
void LocalizeMgr::ResetForTests() {
    Localization_Bundle = "Localization/localization";
    languageList = kDefaultLanguages;
    Label_FontSize_offset = 0;
    fontSizeOffset.clear();
    fontSpaceLineFeedDic.clear();
    fontReduceLastWidthDic = {{"TH", true}};
    fontEastern = {{"TH", true}};
    IsTranslation = false;
    isInit = false;
    TextSpaceLineFeed = TextReduceLastWidth = TextEastern = false;
    _curLocalize = std::string(kInitialLanguage);
    _localizeFolder = "/Lang_" + std::string(kInitialLanguage) + "/";
    _changeLanguageCallback = nullptr;
    _curLabelLocalization.clear();
    // Uninstalls the path rewrite until InitCurrLocalize sets it again.
    BundleLoader::SetLocalizePathRewrite(nullptr);
}

}  // namespace GameFramework
