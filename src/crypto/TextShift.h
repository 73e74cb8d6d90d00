// Text helpers of the character-shift cipher and the ASCII digests, both
// defined on UTF-16 code units as the content tools count them.
//
// A shift can turn a unit into an unpaired surrogate. Such a unit is written
// as its own three-byte sequence (and read back as the same unit), so the
// shifted text survives as bytes and the inverse shift restores the input.
#pragma once

#include <string>
#include <string_view>

namespace citadel::crypto {

// Adds 3 to every even-indexed and 2 to every odd-indexed UTF-16 unit
// (modulo 2^16) when `forward`, subtracts them otherwise. Bytes that are not
// UTF-8 read as U+FFFD.
std::string ShiftUnits(std::string_view utf8, bool forward);

// Every character above 127 (and every byte that is not UTF-8) becomes "?".
std::string ToAsciiReplacing(std::string_view utf8);

}  // namespace citadel::crypto
