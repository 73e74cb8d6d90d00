// A compiled forbidden-pattern list over PCRE2 in UTF and Unicode-property
// mode (\d, \w and classes cover all scripts, as player text needs). Every
// pattern is compiled once, when the list is parsed, and matched under a
// match limit and a depth limit so that a pathological pattern answers
// promptly instead of backtracking for minutes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework {

class ForbidPatterns {
public:
    struct Limits {
        unsigned matchLimit = 1000000;
        unsigned depthLimit = 10000;
    };

    // Compiles one slot per entry (nullopt slots stay empty and are skipped).
    // A pattern that can match an empty text is logged and its slot left
    // empty too. Returns nullptr and sets `error` when a pattern does not
    // compile.
    static std::unique_ptr<ForbidPatterns> Compile(const std::vector<std::optional<std::string>>& slots,
                                                   std::string* error, Limits limits);
    static std::unique_ptr<ForbidPatterns> Compile(const std::vector<std::optional<std::string>>& slots,
                                                   std::string* error) {
        return Compile(slots, error, Limits{});
    }
    ~ForbidPatterns();

    // Whether any pattern, in list order, matches anywhere in `text`. A
    // pattern that hits a limit on this text counts as a match (fails
    // closed); the hit is logged.
    bool IsForbid(std::string_view text) const;

    // Each pattern in turn replaces every match by a single "*". A pattern that hits a limit leaves the text as it was before that
    // pattern (logged).
    std::string Replace(std::string_view text) const;

    std::size_t SlotCount() const { return _slots.size(); }

private:
    struct Compiled;
    ForbidPatterns() = default;
    std::vector<std::unique_ptr<Compiled>> _slots;
    Limits _limits;
};

}  // namespace GameFramework
