// A small per-language text record for scripts: one text per language code
// of LocalizeMgr::languageList.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework {

class Translation {
public:
    // Every language of LocalizeMgr::languageList, each with "".
    Translation();
    // The given languages, each with "".
    explicit Translation(const std::vector<std::string>& languages);

    std::map<std::string, std::string> translations;

    // The text of `language` ("" when none was set). Throws
    // citadel::ScriptError "Invalid language" for a language outside
    // LocalizeMgr::languageList.
    std::string Get(std::string_view language) const;
    // Sets the text of `language`; throws as Get does.
    void Set(std::string_view language, std::string value);
    // Sets the text of `language`; a language outside the list is ignored.
    void SetValueByString(std::string_view language, std::string value);
};

}  // namespace GameFramework
