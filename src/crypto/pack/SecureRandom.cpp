/*
 * Turns the output of OpenSSL's RAND_bytes into numbers below a bound and, one such number per
 * character, into random text.
 */
#include "crypto/pack/SecureRandom.h"

#include <limits>
#include <stdexcept>

#include <openssl/rand.h>

namespace citadel::crypto {

std::uint32_t SecureUniform(std::uint32_t bound) {
    if (bound == 0) throw std::invalid_argument("SecureUniform needs a positive bound");
    // Draws at or above the largest multiple of `bound` are redrawn, so the
    // remainder carries no bias.
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() - std::numeric_limits<std::uint32_t>::max() % bound;
    for (;;) {
        std::uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1)
            throw std::runtime_error("the cryptographic random source failed");
        // For a bound of 10 the limit is 4294967290, so a draw of 4294967293 goes round again
        // while 27 gives 7.
        if (draw < limit) return draw % bound;
    }
}

std::string SecureRandomText(std::size_t count, std::string_view alphabet) {
    // Tested up front so that an empty alphabet throws even for a count of 0, when the loop never
    // reaches SecureUniform.
    if (alphabet.empty()) throw std::invalid_argument("SecureRandomText needs an alphabet");
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(alphabet[SecureUniform(static_cast<std::uint32_t>(alphabet.size()))]);
    return out;
}

}  // namespace citadel::crypto
