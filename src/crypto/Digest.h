// MD5, SHA-1 and SHA-256 over bytes and files (OpenSSL EVP), and their
// hexadecimal text forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace citadel::crypto {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest Md5(std::string_view bytes);
Sha1Digest Sha1(std::string_view bytes);
Sha256Digest Sha256(std::string_view bytes);

// MD5 of a whole file. nullopt with `error` set when the file cannot be
// opened or read.
std::optional<Md5Digest> Md5OfFile(const std::string& path, std::string* error = nullptr);
std::optional<Sha256Digest> Sha256OfFile(const std::string& path, std::string* error = nullptr);

enum class HexCase { Lower, Upper };
std::string ToHex(const std::uint8_t* data, std::size_t size, HexCase letters = HexCase::Lower);

template <std::size_t N>
std::string ToHex(const std::array<std::uint8_t, N>& digest, HexCase letters = HexCase::Lower) {
    return ToHex(digest.data(), N, letters);
}

}  // namespace citadel::crypto
