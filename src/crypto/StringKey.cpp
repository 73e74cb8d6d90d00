/*
 * Converts between the resource's list text and a map of stored values, and between one stored
 * value and its plain text. Parsing leaves the values scrambled, so a damaged value shows up only
 * when it is decoded. Decoding removes the layers in the reverse order of encoding: outer Base64,
 * XOR, inner Base64. The key is an argument there; StringKeyXorKey fetches it for callers that use
 * the build setting.
 */
#include "crypto/StringKey.h"

#include <charconv>

#include "crypto/Base64.h"
#include "platform/engine/BuildSettings.h"
#include "platform/engine/ScriptError.h"

namespace citadel::crypto {
namespace {

// XOR is its own inverse, so encoding and decoding share this function. An empty key must be
// refused because `i % key.size()` would divide by zero.
std::string Xor(std::string_view bytes, std::string_view key) {
    if (key.empty()) throw ScriptError("string-key XOR key must not be empty");
    std::string out(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

// `what` names the layer that failed, which separates a damaged outer text from a wrong key.
std::string DecodeOrThrow(std::string_view text, const char* what) {
    std::string why;
    auto bytes = Base64Decode(text, &why);
    if (!bytes) throw ScriptError(std::string("damaged string-key value (") + what + "): " + why);
    return std::move(*bytes);
}

std::int32_t ParseNumber(std::string_view text, std::string_view entry) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so `ptr` must have reached the
    // end: "12a" yields 12 but is refused. A leading space or "+" is refused too, while "-5" is
    // accepted.
    if (text.empty() || ec != std::errc() || ptr != end)
        throw ScriptError("string-key entry has no decimal number: \"" + std::string(entry) + "\"");
    return value;
}

}  // namespace

std::string StringKeyXorKey() {
    auto key = engine::BuildSettings::Find("string_key_xor");
    if (!key || key->empty()) throw ScriptError("build setting string_key_xor is not set");
    return std::move(*key);
}

std::string EncodeStringKeyValue(std::string_view text, std::string_view key) {
    return Base64Encode(Xor(Base64Encode(text), key));
}

std::string DecodeStringKeyValue(std::string_view stored, std::string_view key) {
    const std::string scrambled = DecodeOrThrow(stored, "outer Base64");
    return DecodeOrThrow(Xor(scrambled, key), "inner Base64, or a wrong key");
}

std::map<std::int32_t, std::string> ParseStringKeyList(std::string_view text) {
    std::map<std::int32_t, std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t gap = text.find(STRING_KEY_ENTRY_GAP, start);
        // For the last entry `gap` is npos and the rest of the text is taken. A text that ends in
        // "&#&" therefore leaves an empty last entry, which throws below.
        const std::string_view entry = text.substr(start, gap == std::string_view::npos ? gap : gap - start);
        const std::size_t info = entry.find(STRING_KEY_INFO_GAP);
        if (info == std::string_view::npos)
            throw ScriptError("string-key entry without \"@#@\": \"" + std::string(entry) + "\"");
        // Further "@#@" pieces are ignored: the value is the second piece.
        std::string_view value = entry.substr(info + STRING_KEY_INFO_GAP.size());
        // Without a further separator, find gives npos and the whole value is kept.
        value = value.substr(0, value.find(STRING_KEY_INFO_GAP));
        const std::int32_t number = ParseNumber(entry.substr(0, info), entry);
        if (!out.emplace(number, std::string(value)).second)
            throw ScriptError("string-key number " + std::to_string(number) + " appears twice");
        if (gap == std::string_view::npos) break;
        start = gap + STRING_KEY_ENTRY_GAP.size();
    }
    return out;
}

// Values are written without escaping. Base64 text is fine here, as its alphabet has no "&", "#"
// or "@" to be mistaken for a separator.
std::string FormatStringKeyList(const std::map<std::int32_t, std::string>& values) {
    std::string out;
    for (const auto& [number, value] : values) {
        if (!out.empty()) out.append(STRING_KEY_ENTRY_GAP);
        out.append(std::to_string(number)).append(STRING_KEY_INFO_GAP).append(value);
    }
    return out;
}

}  // namespace citadel::crypto
