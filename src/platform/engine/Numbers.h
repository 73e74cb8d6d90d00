// Number rules shared by every folder:
//   - float-to-int conversions of outside values follow the managed runtime:
//     truncate toward zero; NaN, infinities and values outside the int32
//     range give the smallest int32;
//   - wrapping arithmetic is done in unsigned types and viewed as signed;
//   - text is parsed and printed in the C locale, whatever the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::engine {

std::int32_t FloatToInt32(double value);
std::int64_t FloatToInt64(double value);

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Whole-text parses: no blanks, no trailing characters (a leading '+' or '-'
// is accepted for the signed forms). Empty optional on failure.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

// Shortest text that reads back to the same value, C locale ("0.1", "1e+20").
std::string FormatDouble(double value);
std::string FormatFloat(float value);
// Fixed number of decimals, rounding half to even on the exact binary value.
std::string FormatFixed(double value, int decimals);

// "True" / "False", as booleans print in the framework's texts.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace citadel::engine
