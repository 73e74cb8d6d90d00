// Uniform draws from the operating system's cryptographic random source
// (OpenSSL RAND_bytes). Keys and names made from these are not guessable
// from earlier ones. Throws std::runtime_error when the source fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace citadel::crypto {

// A number in [0, bound), every value equally likely (bound > 0).
std::uint32_t SecureUniform(std::uint32_t bound);

// `count` characters drawn uniformly from `alphabet` (not empty).
std::string SecureRandomText(std::size_t count, std::string_view alphabet);

}  // namespace citadel::crypto
