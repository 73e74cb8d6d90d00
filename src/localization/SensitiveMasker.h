// Masks sensitive words with asterisks, word by word in list order: each word
// replaces its left-to-right, non-overlapping occurrences in the text as the
// earlier words left it, by as many "*" as it has UTF-16 units.
//
// Doing that literally costs words x text. Instead, one pass over the text
// finds every occurrence of every word; then each word, in list
// order, takes its occurrences left to right, skipping those before its
// cursor and those that touch a span an earlier word masked. That gives the
// same result because a word without "*" can never match inside a masked
// span (it is all asterisks), and outside masked spans the current text is
// the original one. A word that itself contains "*" can match masked text,
// so the word list is cut into runs at such words: each run is one finding
// pass, and a "*" word is applied literally to the text between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework {

class SensitiveMasker {
public:
    // Empty words are ignored.
    explicit SensitiveMasker(const std::vector<std::string>& words);
    ~SensitiveMasker();
    SensitiveMasker(SensitiveMasker&&) noexcept;
    SensitiveMasker& operator=(SensitiveMasker&&) noexcept;

    std::string Mask(std::string_view text) const;

private:
    struct Run;
    std::vector<std::unique_ptr<Run>> _runs;
};

// The mask for a word of `units` UTF-16 units.
std::string Asterisks(std::size_t units);

}  // namespace GameFramework
