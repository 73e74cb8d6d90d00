// Hexadecimal test data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::testing {

// Reads two digits per byte. A single digit left at the end is dropped: "abc" gives the one byte
// 0xab. A pair such as "zz" makes std::stoi throw.
inline std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::vector<std::uint8_t> BytesFromHex(std::string_view hex) {
    const std::string s = FromHex(hex);
    return {s.begin(), s.end()};
}

inline std::string ToHexText(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned here: a negative char shifted right would index before the table.
    // 0xfc gives 'f' and 'c'.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string ToHexText(const std::vector<std::uint8_t>& bytes) {
    return ToHexText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace citadel::testing
