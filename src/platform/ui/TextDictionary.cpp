/*
 * Keeps texts per language in one process-wide store and looks keys up in the current language.
 * Writers reach a language through Language, which registers a name on first use and makes it
 * current if none is. The two loaders parse their input, turn written line breaks into real ones
 * with Unescape and store through Keep, so a key already held, even from an earlier load, is not
 * replaced. Set and SetLanguageTexts do overwrite.
 */
#include "platform/ui/TextDictionary.h"

#include <algorithm>

#include "platform/engine/EngineLog.h"

namespace citadel::uikit {

namespace {

struct Dictionary {
    std::string language;
    // The map sorts languages by name, so the order of arrival is kept here.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, std::string, std::less<>>> texts;  // language -> key -> text
};

Dictionary& D() {
    static Dictionary d;
    return d;
}

std::map<std::string, std::string, std::less<>>& Language(const std::string& language) {
    Dictionary& d = D();
    // Must come before operator[], which inserts the language and would make it look known
    // already.
    if (!d.texts.count(language)) d.order.push_back(language);
    auto& texts = d.texts[language];
    if (d.language.empty()) d.language = language;
    return texts;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Other backslashes, and one at the very end, stay as written.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One row of a comma-separated table from `text` at `at` (moved past it).
std::vector<std::string> ReadRow(std::string_view text, std::size_t& at) {
    // Starts with one empty field, so even a blank line gives a row whose front() is valid.
    std::vector<std::string> fields(1);
    bool quoted = false;
    while (at < text.size()) {
        const char c = text[at++];
        // Inside quotes, commas and line feeds are plain text and a doubled quote is one quote:
        // "a,""b""",c gives the fields a,"b" and c.
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (at < text.size() && text[at] == '"') fields.back() += text[at++];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// Keeps the first text of a key; a repeat is logged.
void Keep(std::map<std::string, std::string, std::less<>>& texts, const std::string& language, std::string key,
          std::string text) {
    if (texts.count(key)) {
        engine::EngineLog::LogWarning("localization dictionary: key \"" + key + "\" given twice for " + language +
                                      "; the first is kept");
        return;
    }
    texts.emplace(std::move(key), std::move(text));
}

}  // namespace

const std::string& TextDictionary::language() { return D().language; }

void TextDictionary::SetLanguage(const std::string& language) {
    Language(language);
    D().language = language;
}

std::vector<std::string> TextDictionary::knownLanguages() { return D().order; }

std::string TextDictionary::Get(std::string_view key) {
    const Dictionary& d = D();
    const auto language = d.texts.find(d.language);
    if (language == d.texts.end()) return {};
    const auto it = language->second.find(key);
    return it == language->second.end() ? std::string() : it->second;
}

// Tells a key with an empty text from a missing one, which look alike through Get.
bool TextDictionary::Exists(std::string_view key) {
    const Dictionary& d = D();
    const auto language = d.texts.find(d.language);
    return language != d.texts.end() && language->second.count(key) > 0;
}

void TextDictionary::Set(const std::string& key, std::string text) {
    // Without a current language there is nowhere to put the text, and it is dropped.
    if (D().language.empty()) return;
    Language(D().language)[key] = std::move(text);
}

void TextDictionary::SetLanguageTexts(const std::string& language, std::map<std::string, std::string> texts) {
    auto& target = Language(language);
    target.clear();
    for (auto& [key, text] : texts) target.emplace(key, std::move(text));
}

int TextDictionary::LoadTable(std::string_view text) {
    std::size_t at = 0;
    const std::vector<std::string> header = ReadRow(text, at);
    // Column index -> language; a language listed twice keeps its first column.
    std::vector<std::string> columns;
    for (std::size_t i = 1; i < header.size(); ++i) {
        const std::string language(Trim(header[i]));
        if (language.empty()) {
            // An empty placeholder keeps columns[i - 1] lined up with field i of each row:
            // KEY,en,,fr gives en, empty, fr.
            columns.emplace_back();
            continue;
        }
        if (std::find(columns.begin(), columns.end(), language) != columns.end()) {
            engine::EngineLog::LogWarning("localization dictionary: language " + language +
                                          " listed twice; the first column is kept");
            columns.emplace_back();
            continue;
        }
        columns.push_back(language);
    }
    // Also true when columns is empty, as after a one-field first row; returning here leaves the
    // dictionary untouched.
    if (std::all_of(columns.begin(), columns.end(), [](const std::string& c) { return c.empty(); })) {
        engine::EngineLog::LogWarning("localization dictionary: the table's first row names no language");
        return 0;
    }
    int keys = 0;
    while (at < text.size()) {
        const std::vector<std::string> row = ReadRow(text, at);
        const std::string key(Trim(row.front()));
        if (key.empty()) continue;
        ++keys;
        // A short row leaves the remaining languages without this key, and surplus fields are
        // ignored. Spaces around a field stay in the text, unlike in LoadDictionary.
        for (std::size_t i = 1; i < row.size() && i - 1 < columns.size(); ++i)
            if (!columns[i - 1].empty()) Keep(Language(columns[i - 1]), columns[i - 1], key, Unescape(row[i]));
    }
    return keys;
}

int TextDictionary::LoadDictionary(const std::string& language, std::string_view text) {
    // Registers the language even when the text turns out to hold no entries.
    auto& texts = Language(language);
    int keys = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a closing line feed, end becomes text.size() and start then passes it, which
        // ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        // The first equals sign splits the line, so url = a=b gives the key url and the text a=b.
        const std::size_t eq = line.find('=');
        if (line.empty() || line.substr(0, 2) == "//" || eq == std::string_view::npos) continue;
        const std::string key(Trim(line.substr(0, eq)));
        if (key.empty()) continue;
        ++keys;
        Keep(texts, language, key, Unescape(Trim(line.substr(eq + 1))));
    }
    return keys;
}

// Resets the current language too, so the next one to arrive becomes current.
void TextDictionary::Clear() { D() = Dictionary{}; }

}  // namespace citadel::uikit
