/*
 * Keeps one text per language code in a map and guards access to it with
 * LocalizeMgr::languageList. The list is consulted on every call and before the map is touched, so
 * a rejected code changes nothing: Get and Set throw for it, while SetValueByString drops the
 * text.
 */
#include "localization/Translation.h"

#include <algorithm>

#include "localization/LocalizeMgr.h"
#include "platform/engine/ScriptError.h"

namespace GameFramework {

namespace {

bool IsListed(std::string_view language) {
    const auto& list = LocalizeMgr::languageList;
    return std::find(list.begin(), list.end(), language) != list.end();
}

void CheckListed(std::string_view language) {
    if (!IsListed(language)) throw citadel::ScriptError("Invalid language");
}

}  // namespace

Translation::Translation() : Translation(LocalizeMgr::languageList) {}

Translation::Translation(const std::vector<std::string>& languages) {
    for (const std::string& language : languages) translations.emplace(language, "");
}

std::string Translation::Get(std::string_view language) const {
    CheckListed(language);
    const auto it = translations.find(std::string(language));
    // A listed language can still lack an entry, as when the record was built from a shorter list;
    // find keeps the read from adding one.
    return it == translations.end() ? std::string() : it->second;
}

void Translation::Set(std::string_view language, std::string value) {
    CheckListed(language);
    translations[std::string(language)] = std::move(value);
}

void Translation::SetValueByString(std::string_view language, std::string value) {
    if (IsListed(language)) translations[std::string(language)] = std::move(value);
}

}  // namespace GameFramework
