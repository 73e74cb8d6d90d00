#include "crypto/TextShift.h"

#include <cstdint>

namespace citadel::crypto {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point, or one surrogate unit written on its own, starting at
// text[i]; advances i. Malformed input yields U+FFFD and consumes one byte.
char32_t Decode(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0u) == 0xC0u) { extra = 1; cp = b0 & 0x1Fu; min = 0x80; }
    else if ((b0 & 0xF0u) == 0xE0u) { extra = 2; cp = b0 & 0x0Fu; min = 0x800; }
    else if ((b0 & 0xF8u) == 0xF0u) { extra = 3; cp = b0 & 0x07u; min = 0x10000; }
    else { ++i; return kReplacement; }
    if (i + extra >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0u) != 0x80u) { ++i; return kReplacement; }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF) { ++i; return kReplacement; }
    i += extra + 1;
    return cp;
}

void Encode(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0u | (cp >> 6)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0u | (cp >> 12)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (cp >> 18)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
    }
}

std::u16string ToUnits(std::string_view utf8) {
    std::u16string units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = Decode(utf8, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800u + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00u + (v & 0x3FFu)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return units;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string FromUnits(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            ++i;
        }
        Encode(out, cp);
    }
    return out;
}

}  // namespace

std::string ShiftUnits(std::string_view utf8, bool forward) {
    std::u16string units = ToUnits(utf8);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint16_t step = i % 2 == 0 ? 3 : 2;
        const std::uint16_t u = units[i];
        units[i] = static_cast<char16_t>(forward ? u + step : u - step);
    }
    return FromUnits(units);
}

std::string ToAsciiReplacing(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = Decode(utf8, i);
        out.push_back(cp < 0x80 ? static_cast<char>(cp) : '?');
    }
    return out;
}

}  // namespace citadel::crypto
