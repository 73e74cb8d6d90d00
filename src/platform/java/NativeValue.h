// The values that cross the native bridge: the argument and result types a
// native method can declare (null, boolean, 32- and 64-bit integers, single
// and double precision, text, byte arrays).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace citadel::java {

using NativeBytes = std::vector<std::uint8_t>;
using NativeValue =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, NativeBytes>;

// The value as a call record shows it: null, true, 7, 60000L, 1.5f, 2.5,
// "text", bytes[3].
std::string Describe(const NativeValue& value);

// The text a native method returned; "" for null or any other type.
std::string AsText(const NativeValue& value);

}  // namespace citadel::java
