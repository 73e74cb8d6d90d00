// Searches texts for forbidden patterns with PCRE2 and can replace each match with one "*".
// Compile turns the sources into slots in the same order, leaving a null slot for an absent
// pattern or one that can match nothing. IsForbid and Replace walk the slots and search through
// Compiled::Find, which works under match limits. They treat a search that gives up differently:
// IsForbid counts the text as forbidden, Replace drops that pattern's changes. The define must
// stay above pcre2.h, which needs it to choose its character width.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "localization/ForbidPatterns.h"

#include <pcre2.h>

#include <cstdint>

#include "diagnostics/Logger.h"

namespace GameFramework {
namespace {

std::string PcreMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result means that PCRE2 has no message for the code or that it did not fit the
    // buffer, so the number is shown instead.
    if (n < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};
struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};

enum class Outcome { Match, NoMatch, LimitHit };

// Length in bytes of the UTF-8 character starting at `at` (1 for a stray byte).
std::size_t CharLength(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes. A
    // sequence cut off by the end of the text, or followed by a byte that is no continuation byte,
    // falls back to 1.
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (at + n > text.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Whether `source` uses \K, which lets a match report an empty span even
// though it consumed text.
bool UsesMatchStartReset(std::string_view source) {
    for (std::size_t at = 0; at + 1 < source.size(); ++at) {
        if (source[at] != '\\') continue;
        if (source[at + 1] == 'K') return true;
        // Skipping the escaped character keeps an escaped backslash followed by a plain K from
        // being taken for \K.
        ++at;  // the escaped character
    }
    return false;
}

// A pattern that can match nothing matches between every two characters:
// each replace pass would put a "*" between all of them and double the text,
// and every text would count as forbidden.
bool CanMatchEmpty(const pcre2_code* code, std::string_view source) {
    std::uint32_t mayMatchEmpty = 1;
    // If the query itself fails, the pattern is treated as able to match nothing and so gets
    // skipped.
    if (pcre2_pattern_info(code, PCRE2_INFO_MATCHEMPTY, &mayMatchEmpty) != 0) return true;
    return mayMatchEmpty != 0 || UsesMatchStartReset(source);
}

}  // namespace

struct ForbidPatterns::Compiled {
    // Kept for the log message when a search gives up.
    std::string source;
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_context, ContextDeleter> context;

    Outcome Find(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const {
        // Created from the pattern so that it has room for all its groups, and made anew per call
        // so that a slot holds no search state.
        std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
            pcre2_match_data_create_from_pattern(code.get(), nullptr));
        // The whole text is passed with a start offset, not a shortened view, so lookbehinds and
        // word boundaries still see the characters before `from`.
        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                                   data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH) return Outcome::NoMatch;
        // Every error other than "no match" ends up here and is reported as LimitHit, not just an
        // exhausted limit.
        if (rc < 0) {
            Logger::LogWarning("forbidden pattern {0} gave up on a text: {1}", source, PcreMessage(rc));
            return Outcome::LimitHit;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        begin = ovector[0];
        end = ovector[1];
        // \K can report a match that ends before it starts; treat it as empty.
        if (end < begin) end = begin;
        return Outcome::Match;
    }
};

std::unique_ptr<ForbidPatterns> ForbidPatterns::Compile(const std::vector<std::optional<std::string>>& slots,
                                                         std::string* error, Limits limits) {
    std::unique_ptr<ForbidPatterns> list(new ForbidPatterns());
    list->_limits = limits;
    for (const auto& slot : slots) {
        if (!slot) {
            list->_slots.push_back(nullptr);
            continue;
        }
        int code = 0;
        PCRE2_SIZE offset = 0;
        auto compiled = std::make_unique<Compiled>();
        compiled->source = *slot;
        // The flags read pattern and text as UTF-8, let classes such as \w follow Unicode
        // properties, and allow texts with invalid UTF-8 to be searched instead of failing.
        compiled->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(slot->data()), slot->size(),
                                           PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &code, &offset,
                                           nullptr));
        if (!compiled->code) {
            // One pattern that does not compile fails the whole list, and the caller gets null;
            // the message is written only if `error` was given.
            if (error)
                *error = "pattern \"" + *slot + "\" does not compile at offset " + std::to_string(offset) + ": " +
                         PcreMessage(code);
            return nullptr;
        }
        if (CanMatchEmpty(compiled->code.get(), *slot)) {
            Logger::LogWarning("forbidden pattern {0} can match an empty text; skipped", *slot);
            list->_slots.push_back(nullptr);
            continue;
        }
        pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE);  // falls back to the interpreter
        compiled->context.reset(pcre2_match_context_create(nullptr));
        // The limits bound the backtracking work of one search, so a costly pattern gives up
        // instead of running on. The depth limit applies to the interpreter only; JIT code ignores
        // it.
        pcre2_set_match_limit(compiled->context.get(), limits.matchLimit);
        pcre2_set_depth_limit(compiled->context.get(), limits.depthLimit);
        list->_slots.push_back(std::move(compiled));
    }
    return list;
}

ForbidPatterns::~ForbidPatterns() = default;

bool ForbidPatterns::IsForbid(std::string_view text) const {
    for (const auto& slot : _slots) {
        if (!slot) continue;
        std::size_t begin = 0, end = 0;
        // LimitHit counts as a match here, so a text that could not be fully checked is refused.
        if (slot->Find(text, 0, begin, end) != Outcome::NoMatch) return true;
    }
    return false;
}

std::string ForbidPatterns::Replace(std::string_view text) const {
    std::string current(text);
    // Patterns run one after another on the result so far, so a later pattern sees the "*" put in
    // by earlier ones.
    for (const auto& slot : _slots) {
        if (!slot) continue;
        std::string out;
        std::size_t copied = 0;
        std::size_t from = 0;
        bool gaveUp = false;
        while (from <= current.size()) {
            std::size_t begin = 0, end = 0;
            const Outcome outcome = slot->Find(current, from, begin, end);
            if (outcome == Outcome::LimitHit) {
                gaveUp = true;
                break;
            }
            if (outcome == Outcome::NoMatch) break;
            // Copies the untouched text since the last match. For the pattern "bad" in "a bad b",
            // begin is 2 and end is 5: "a " and "*" are added, copied becomes 5, and the tail " b"
            // follows after the loop.
            out.append(current, copied, begin - copied);
            out.push_back('*');
            copied = end;
            // An empty match would be found again at the same place forever, so one whole
            // character is copied and skipped; stepping by a single byte could split a UTF-8
            // character.
            if (end == begin) {
                // At the end of the text there is no character left to step over, and CharLength
                // must not read there.
                if (end >= current.size()) break;
                const std::size_t step = CharLength(current, end);
                out.append(current, end, step);
                copied = end + step;
                from = end + step;
            } else {
                from = end;
            }
        }
        // The partly built output is thrown away, so the text stays as it was before this pattern
        // and the next one carries on from it.
        if (gaveUp) continue;
        out.append(current, copied, std::string::npos);
        current = std::move(out);
    }
    return current;
}

}  // namespace GameFramework
