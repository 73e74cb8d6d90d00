/*
 * Text views of a native value: one renders whichever alternative the variant holds, so that a
 * record also shows its type, and the other takes out text without ever throwing.
 */
#include "platform/java/NativeValue.h"

#include <cstdio>
#include <type_traits>

namespace citadel::java {
namespace {

// Nine significant digits tell any two floats apart, and %g drops trailing zeros: 1.5 with suffix
// "f" gives "1.5f", while the float 0.1 gives "0.100000001f".
std::string FormatFloating(double value, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g%s", value, suffix);
    return text;
}

}  // namespace

std::string Describe(const NativeValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(v) + "L";
            } else if constexpr (std::is_same_v<T, float>) {
                return FormatFloating(static_cast<double>(v), "f");
            } else if constexpr (std::is_same_v<T, double>) {
                return FormatFloating(v, "");
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + v + "\"";
            } else {
                return "bytes[" + std::to_string(v.size()) + "]";
            }
        },
        value);
}

// get_if yields a null pointer for a different alternative, so a number or null becomes "" and is
// not converted to text.
std::string AsText(const NativeValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return "";
}

}  // namespace citadel::java
