// The toolkit's localization dictionary: key -> text in the current
// language. Scripts fill it (Set, or a whole language at once), or it is
// loaded from text:
//   - a table (LoadTable): first row "KEY,<lang>,<lang>,...", then one row
//     per key, comma-separated, fields optionally in double quotes ("" is
//     a quote inside one, and a quoted field may span lines);
//   - a dictionary (LoadDictionary): "key = text" lines for one language;
//     empty lines and lines starting with "//" are skipped.
// "\n" written in a text becomes a line feed. A language listed twice in a
// table's first row, or a key given twice, is logged and the first kept.
// Switching the language keeps what every language holds. Main thread
// only; process-wide.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::uikit {

class TextDictionary {
public:
    // The current language; "" until set or loaded (the first language a
    // load brings becomes current when none is).
    static const std::string& language();
    // Switches the language (an unknown one starts empty).
    static void SetLanguage(const std::string& language);
    // The languages known, in the order they arrived.
    static std::vector<std::string> knownLanguages();

    // The text of `key` in the current language; "" when there is none.
    static std::string Get(std::string_view key);
    static bool Exists(std::string_view key);
    // Sets one text of the current language.
    static void Set(const std::string& key, std::string text);
    // Replaces the texts of `language`.
    static void SetLanguageTexts(const std::string& language, std::map<std::string, std::string> texts);

    // Reads a table (above); the number of keys read, 0 (logged) when the
    // first row names no language.
    static int LoadTable(std::string_view text);
    // Reads "key = text" lines into `language`; the number of keys read.
    static int LoadDictionary(const std::string& language, std::string_view text);

    // Forgets every language (tests, restarts).
    static void Clear();
};

}  // namespace citadel::uikit
