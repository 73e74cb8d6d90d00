// Reproducible pseudo-random bytes for test content: the same size and seed
// give the same bytes in every test and every run.
#pragma once

#include <cstddef>
#include <string>

namespace citadel::testing {

inline std::string Pattern(std::size_t size, unsigned seed = 7) {
    std::string text(size, '\0');
    unsigned value = seed;
    for (auto& c : text) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return text;
}

}  // namespace citadel::testing
