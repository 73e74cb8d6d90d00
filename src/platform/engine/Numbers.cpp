/*
 * Converts between numbers and text, and from floating point to integers, with a defined result
 * for every failure. Integer conversion falls back to the smallest integer, parsing to an empty
 * optional, and formatting to an empty string. The text side rests on from_chars and to_chars, so
 * the locale has no influence.
 */
#include "platform/engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace citadel::engine {

std::int32_t FloatToInt32(double value) {
    // Casting NaN, an infinity or an out-of-range value is undefined in C++, so all of these
    // return the minimum. Callers can't tell that from a genuine -2147483648.
    if (!std::isfinite(value)) return std::numeric_limits<std::int32_t>::min();
    // Truncating before the range check lets 2147483647.9 through as 2147483647.
    const double t = std::trunc(value);
    if (t < -2147483648.0 || t > 2147483647.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

std::int64_t FloatToInt64(double value) {
    if (!std::isfinite(value)) return std::numeric_limits<std::int64_t>::min();
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or above it overflows.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

namespace {
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars takes no leading '+', so one is removed here. Without the second test "+-5" would
    // then parse as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    T value{};
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed: "12abc", trailing spaces and values too large for T all
    // fail.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}
}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseWhole<std::int32_t>(text); }
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseWhole<std::int64_t>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseWhole<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseWhole<float>(text); }

namespace {
template <class T>
std::string FormatShortest(T value) {
    char buffer[64];
    // Writes the fewest digits that read back as the same T. The type matters: 0.1f gives "0.1" as
    // a float, but a longer string once widened to double.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return {};
    return std::string(buffer, ptr);
}
}  // namespace

std::string FormatDouble(double value) { return FormatShortest(value); }
std::string FormatFloat(float value) { return FormatShortest(value); }

std::string FormatFixed(double value, int decimals) {
    // to_chars with a precision rounds the exact binary value correctly,
    // which for ties (exactly representable halves) is round-half-to-even.
    char buffer[512];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // The largest doubles have 309 integer digits, so a very high number of decimals can overrun
    // the buffer; the result is then empty. On ties, 2.5 with no decimals gives "2" and 3.5 gives
    // "4".
    if (ec != std::errc()) return {};
    return std::string(buffer, ptr);
}

}  // namespace citadel::engine
