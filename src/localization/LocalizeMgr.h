// The player's language, the label table that maps the game's source texts
// (Chinese, language "CN" = untranslated) to the current language, and the
// rewrite of content paths into their language-specific variants: every
// bundle request goes through GetLocalizePath, installed into the bundle
// loaders by InitCurrLocalize, so a bundle that exists in a language folder
// ("ui/lang_en/main") is picked automatically.
//
// The language persists in the settings under "LanguageKeyEN". The label
// table is the JSON text asset "LabelLocalization" in the bundle
// Localization_Bundle: {"source text": {"EN": "text", ...}, ...}.
//
// All static; main thread only. Malformed JSON given to the readers throws
// citadel::ScriptError.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Callback.h"

namespace GameFramework {

class LocalizeMgr {
public:
    using LabelTable = std::map<std::string, std::map<std::string, std::string>>;

    static std::string Localization_Bundle;
    static constexpr std::string_view CN_Lang = "CN";
    static constexpr std::string_view CN_End = "_CN";
    static std::vector<std::string> languageList;
    static std::int32_t Label_FontSize_offset;
    static std::map<std::string, std::int32_t> fontSizeOffset;
    static std::map<std::string, bool> fontSpaceLineFeedDic;
    static std::map<std::string, bool> fontReduceLastWidthDic;
    static std::map<std::string, bool> fontEastern;
    static bool IsTranslation;
    static std::string languageKey;
    static bool isInit;

    // The UI toolkit's three text switches as set for the current language
    // (the toolkit reads them from here).
    static bool TextSpaceLineFeed;
    static bool TextReduceLastWidth;
    static bool TextEastern;

    static void Init();
    static void InitCurrLocalize();
    static void InitLabelLocalization();
    // The current language; initialises first when it is empty.
    static const std::string& CurLocalize();
    // Changes the language (logged and ignored for the current one or one
    // outside languageList).
    static void SetCurLocalize(const std::string& value);
    static void SetChangeLanguageCallback(citadel::Callback<std::string> callback);
    static const std::map<std::string, std::string>& CurLabelLocalization() { return _curLabelLocalization; }
    static bool IsContainKey(std::string_view key);
    static std::string GetTranslation(std::string_view originalStr);
    static void SetTranslation(std::string_view originalStr, std::string_view translation);
    static std::string TransToCurLocalizePath(const std::string& path);
    static std::string GetLocalizePath(const std::string& path);
    static bool HasAsset(std::string_view ResPath);
    static std::string GetSpriteAtlasPath(std::string_view spriteAtlasName);
    static std::string ReplaceLF(std::string_view text);
    static std::string RestoreLF(std::string_view text);
    static std::string RestoreLF2(std::string_view text);
    static LabelTable ReadJson(std::string_view json);
    static LabelTable ReadJsonByFile(const std::string& filePath);
    static LabelTable ReadJsonByByte(std::string_view bytes);

    // The language folder in use ("/lang_en/").
    static const std::string& LocalizeFolder() { return _localizeFolder; }

    // Back to the process start state (tests).
    static void ResetForTests();

private:
    static std::string _curLocalize;
    static std::string _localizeFolder;
    static citadel::Callback<std::string> _changeLanguageCallback;
    static std::map<std::string, std::string> _curLabelLocalization;
};

}  // namespace GameFramework
