// The one translation unit of the executable that sees the JSON library.
#include "ConfigFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "platform/engine/RegularFile.h"

namespace citadel::app {
namespace {

using nlohmann::json;

// One field: its key and how a JSON value becomes it. A setter returns
// the kind of value it expected when the value does not fit, else "".
struct Field {
    std::string_view key;
    std::function<std::string(const json&, GameConfigData&)> set;
};

// Numbers beyond float's range do not convert (the conversion would be
// undefined), nor do values that are not numbers.
bool ToFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double n = v.get<double>();
    // The comparison is negated so that NaN, which compares false with everything, is refused too.
    // A value like 1e39 is a valid double but exceeds the largest float, about 3.4e38, and is
    // refused.
    if (!(std::abs(n) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(n);
    return true;
}

// Builds a Field whose setter captures a pointer to member and writes through it into whichever
// GameConfigData it is given. Nothing is coerced: 1 and "true" are both refused for a boolean.
template <class Member>
Field BoolField(std::string_view key, Member member) {
    return {key, [member](const json& v, GameConfigData& d) -> std::string {
                if (!v.is_boolean()) return "true or false";
                d.*member = v.get<bool>();
                return "";
            }};
}

// Works like BoolField for text. A bare number is not turned into a string, so a version has to be
// quoted in the file.
template <class Member>
Field StringField(std::string_view key, Member member) {
    return {key, [member](const json& v, GameConfigData& d) -> std::string {
                if (!v.is_string()) return "a string";
                d.*member = v.get<std::string>();
                return "";
            }};
}

// ToFloat writes directly into the member, but only on success, so a refused value leaves it
// unchanged. Whole numbers are accepted as well: 30 becomes 30.0f.
template <class Member>
Field FloatField(std::string_view key, Member member) {
    return {key, [member](const json& v, GameConfigData& d) -> std::string {
                if (!ToFloat(v, d.*member)) return "a number within float range";
                return "";
            }};
}

// Accepts only numbers the JSON parser stored as integers: 60 passes, while 60.0 is stored as
// floating point and is refused. The value is read as long long first so that 3000000000 can be
// compared with int's limits and refused rather than narrowed.
bool ToInt(const json& v, int& out) {
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(n);
        return true;
    }
    return false;
}

Field IntField(std::string_view key, int GameConfigData::*member) {
    return {key, [member](const json& v, GameConfigData& d) -> std::string {
                if (!ToInt(v, d.*member)) return "a whole number";
                return "";
            }};
}

std::string Upper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A JSON integer is cast to the level, and a JSON string goes through ParseLogLevel, so 3 and "3"
// select the same level and "info" selects INFO.
std::string SetLogLevelField(const json& v, GameConfigData& d) {
    int n = 0;
    if (ToInt(v, n)) {
        d.logLevel = static_cast<Logger::LogLevel>(n);
        return "";
    }
    if (v.is_string() && ParseLogLevel(v.get<std::string>(), d.logLevel)) return "";
    return "a log level (OFF, FATAL, ERROR, INFO, DEBUG or a number)";
}

// Takes either a number between ENTest and ENAnd_Web or a name from kPlatformDataNames. The range
// is checked before the cast, so no number outside the enumerators' span is stored. Names must
// match exactly, including case, unlike log level names.
std::string SetPlatformTagField(const json& v, GameConfigData& d) {
    int n = 0;
    if (ToInt(v, n) && n >= ENTest && n <= ENAnd_Web) {
        d.platformTag = static_cast<PlatformDataEnum>(n);
        return "";
    }
    if (v.is_string()) {
        for (const auto& [name, tag] : kPlatformDataNames) {
            if (v.get<std::string>() == name) {
                d.platformTag = tag;
                return "";
            }
        }
    }
    return "a platform tag (ENTest ... ENAnd_Web, or 0-6)";
}

std::string SetUiSizeField(const json& v, GameConfigData& d) {
    // Both numbers are converted into locals first, so a pair with one bad half never leaves
    // uiSize partly changed.
    float x = 0, y = 0;
    if (v.is_array() && v.size() == 2 && ToFloat(v[0], x) && ToFloat(v[1], y)) {
        d.uiSize = {x, y};
        return "";
    }
    // The size check refuses extra keys, as in {"x": 1, "y": 2, "z": 3}. The contains calls must
    // come before the lookups, because indexing a const JSON object with an absent key is
    // undefined.
    if (v.is_object() && v.size() == 2 && v.contains("x") && v.contains("y") && ToFloat(v["x"], x) &&
        ToFloat(v["y"], y)) {
        d.uiSize = {x, y};
        return "";
    }
    return "two numbers, [x, y] or {\"x\": x, \"y\": y}";
}

// The table that ties each accepted key to its setter, built once on the first call. A new
// GameConfigData member can be set from a file only after it gets an entry here; until then its
// key is reported as unknown.
const std::vector<Field>& Fields() {
    using D = GameConfigData;
    static const std::vector<Field> fields = {
        BoolField("useLocalAssets", &D::useLocalAssets),
        BoolField("uasAppSplit", &D::uasAppSplit),
        BoolField("useChangeSize", &D::useChangeSize),
        BoolField("useChangeName", &D::useChangeName),
        BoolField("useXXtea", &D::useXXtea),
        StringField("xxTeaKeyStr", &D::xxTeaKeyStr),
        {"uiSize", SetUiSizeField},
        IntField("frameRate", &D::frameRate),
        StringField("versionUrl", &D::versionUrl),
        StringField("versionUrl_backup", &D::versionUrl_backup),
        StringField("remoteBundleUrl", &D::remoteBundleUrl),
        StringField("remoteBundleUrl_backup", &D::remoteBundleUrl_backup),
        BoolField("isNewApp", &D::isNewApp),
        StringField("bundleVersion", &D::bundleVersion),
        StringField("version", &D::version),
        FloatField("cameraLensRotation", &D::cameraLensRotation),
        FloatField("cameraAngle", &D::cameraAngle),
        FloatField("cameraOffsetY", &D::cameraOffsetY),
        FloatField("cameraDistance", &D::cameraDistance),
        {"logLevel", SetLogLevelField},
        BoolField("useLog", &D::useLog),
        BoolField("isExamine", &D::isExamine),
        {"platformTag", SetPlatformTagField},
        StringField("openid", &D::openid),
        StringField("areaId", &D::areaId),
        BoolField("isPC", &D::isPC),
    };
    return fields;
}

}  // namespace

// Compares the uppercased text with the five names, then tries a single digit. level is written
// only on a match, so callers may pass a field that already holds a default.
bool ParseLogLevel(const std::string& text, Logger::LogLevel& level) {
    static constexpr std::array<std::pair<std::string_view, Logger::LogLevel>, 5> kNames{{
        {"OFF", Logger::OFF}, {"FATAL", Logger::FATAL}, {"ERROR", Logger::ERROR},
        {"INFO", Logger::INFO}, {"DEBUG", Logger::DEBUG},
    }};
    const std::string upper = Upper(text);
    for (const auto& [name, value] : kNames) {
        if (upper == name) {
            level = value;
            return true;
        }
    }
    // Exactly one character is allowed: "3" gives '3' - '0' = 3, while "0", "6" and "12" are
    // refused.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') {
        level = static_cast<Logger::LogLevel>(text[0] - '0');
        return true;
    }
    return false;
}

bool ParseConfigText(const std::string& text, const std::string& origin, GameConfigData& values,
                     std::string& error) {
    // Nesting depth is checked on the raw text, before the parser builds a document from it.
    if (!engine::JsonDepthWithin(text)) {
        error = "configuration \"" + origin + "\" nests arrays or objects deeper than " +
                std::to_string(engine::kMaxJsonDepth);
        return false;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // parse_error, and out_of_range for numbers like 1e999
        error = "configuration \"" + origin + "\" is not valid JSON (" + e.what() + ")";
        return false;
    }
    if (!doc.is_object()) {
        error = "configuration \"" + origin + "\" must be a JSON object of GameConfig fields";
        return false;
    }
    // Fields are set on a copy, which replaces values only after every key has been accepted. An
    // error in the last field therefore leaves the caller's configuration as it was, and keys that
    // are absent keep what values held on entry.
    GameConfigData parsed = values;
    // The document holds its keys sorted, so with several bad fields the error names the first in
    // key order, not in file order. A key written twice has its last value.
    for (const auto& item : doc.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        const auto& fields = Fields();
        const auto field = std::find_if(fields.begin(), fields.end(), [&key](const Field& f) { return f.key == key; });
        if (field == fields.end()) {
            error = "configuration \"" + origin + "\": unknown field \"" + key + "\"";
            return false;
        }
        // The setter's return value doubles as the status: empty means the field was stored,
        // anything else completes the message. Giving frameRate the value "60" yields: field
        // "frameRate" must be a whole number.
        if (const std::string expected = field->set(value, parsed); !expected.empty()) {
            error = "configuration \"" + origin + "\": field \"" + key + "\" must be " + expected;
            return false;
        }
    }
    values = std::move(parsed);
    return true;
}

// Reads the text with kMaxConfigFileBytes as the limit and passes the path on as origin, so parse
// errors name the file too. Either failure leaves values untouched.
bool LoadConfigFile(const std::string& path, GameConfigData& values, std::string& error) {
    std::string reason;
    const auto text = engine::ReadRegularFile(path, engine::kMaxConfigFileBytes, &reason);
    if (!text) {
        error = "configuration file \"" + path + "\" cannot be read (" + reason + ")";
        return false;
    }
    return ParseConfigText(*text, path, values, error);
}

}  // namespace citadel::app
