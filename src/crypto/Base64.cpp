/*
 * Converts between bytes and Base64 text. Encoding packs three bytes into 24 bits and emits four
 * sextets; decoding looks each character up in a table built at compile time, gathers four into a
 * group and unpacks it. Both directions draw on kAlphabet, so they cannot drift apart.
 */
#include "crypto/Base64.h"

#include <array>
#include <cstdint>

namespace citadel::crypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The three markers lie above 63, the largest sextet, so no alphabet character can be mistaken for
// one.
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kPad = 0xFE;
constexpr std::uint8_t kSpace = 0xFD;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    table['='] = kPad;
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) table[c] = kSpace;
    return table;
}

constexpr auto kDecode = MakeDecodeTable();

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char first, since a negative char would otherwise spread its sign bits
    // over the neighbouring bytes.
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" becomes 0x4D616E, whose sextets 19, 22, 5 and 46 give "TWFu".
        const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out.push_back(kAlphabet[(v >> 18) & 63u]);
        out.push_back(kAlphabet[(v >> 12) & 63u]);
        out.push_back(kAlphabet[(v >> 6) & 63u]);
        out.push_back(kAlphabet[v & 63u]);
    }
    const std::size_t rest = bytes.size() - i;
    // A lone byte fills two sextets, the second with four zero bits: "M" gives "TQ==".
    if (rest == 1) {
        const std::uint32_t v = at(i) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63u]);
        out.push_back(kAlphabet[(v >> 12) & 63u]);
        out.append("==");
    } else if (rest == 2) {
        const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63u]);
        out.push_back(kAlphabet[(v >> 12) & 63u]);
        out.push_back(kAlphabet[(v >> 6) & 63u]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text, std::string* error) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;   // sextets in the current group
    int padding = 0;  // "=" seen in the current group
    bool ended = false;
    for (const char ch : text) {
        const std::uint8_t v = kDecode[static_cast<unsigned char>(ch)];
        // Comes before the check for ended, so a line break after the padding is accepted.
        if (v == kSpace) continue;
        if (v == kInvalid) {
            Fail(error, "The input is not a valid Base-64 string: it contains a character outside the alphabet.");
            return std::nullopt;
        }
        if (ended) {
            Fail(error, "The input is not a valid Base-64 string: data follows the padding.");
            return std::nullopt;
        }
        if (v == kPad) {
            // Two characters are the least that carry a byte, so "=" can stand only third or
            // fourth in a group; "A===" is refused.
            if (filled < 2) {
                Fail(error, "The input is not a valid Base-64 string: misplaced padding.");
                return std::nullopt;
            }
            ++padding;
            // Shifting in zero bits keeps the earlier sextets in their usual places, so the
            // unpacking below needs no special case.
            group <<= 6;
        } else {
            if (padding > 0) {
                Fail(error, "The input is not a valid Base-64 string: data follows the padding.");
                return std::nullopt;
            }
            group = (group << 6) | v;
        }
        if (++filled == 4) {
            // Each "=" takes one byte off the group. "TQ==" gathers 0x4D0000 with a padding of 2,
            // so only 0x4D, "M", is written.
            out.push_back(static_cast<char>((group >> 16) & 0xFFu));
            if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFFu));
            if (padding < 1) out.push_back(static_cast<char>(group & 0xFFu));
            ended = padding > 0;
            group = 0;
            filled = 0;
            padding = 0;
        }
    }
    // An unfinished group such as "TWF" is an error, while empty text decodes to an empty string.
    if (filled != 0) {
        Fail(error, "The input is not a valid Base-64 string: its length is not a multiple of 4.");
        return std::nullopt;
    }
    return out;
}

}  // namespace citadel::crypto
