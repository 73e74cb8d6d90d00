/*
 * Shifts the UTF-16 units of a text by steps that depend on their position, and reduces text to
 * ASCII. Both functions take UTF-8 and return a new string.
 */
#include "crypto/TextShift.h"

#include <cstdint>

#include "platform/engine/Utf16.h"

namespace citadel::crypto {

using engine::LoneSurrogates;

std::string ShiftUnits(std::string_view utf8, bool forward) {
    // Shifting may make lone surrogates; they are kept so the reverse shift
    // gets the text back.
    std::u16string units = engine::Utf8ToUtf16(utf8, LoneSurrogates::Keep);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint16_t step = i % 2 == 0 ? 3 : 2;
        const std::uint16_t u = units[i];
        // The cast wraps modulo 2^16: at an even index 0xFFFF goes forward to 0x0002, and the
        // backward step returns it to 0xFFFF.
        units[i] = static_cast<char16_t>(forward ? u + step : u - step);
    }
    return engine::Utf16ToUtf8(units, LoneSurrogates::Keep);
}

std::string ToAsciiReplacing(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // DecodeUtf8 moves `i` past the bytes it consumed, so the loop has no increment of its
        // own.
        const char32_t cp = engine::DecodeUtf8(utf8, i, LoneSurrogates::Keep);
        out.push_back(cp < 0x80 ? static_cast<char>(cp) : '?');
    }
    return out;
}

}  // namespace citadel::crypto
