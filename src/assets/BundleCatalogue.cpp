/*
 * Cuts catalogue text into fields and copies out values only after checking them.
 * ParseRemoteCatalogue compares the first line with the expected version, then runs ParseLine on
 * every line, which relies on IsSafeBundlePath and ParseCatalogueVersion. ParseStreamingList only
 * splits and checks nothing. Paths keep the case they have in the text; ToLowerPath is left to the
 * callers.
 */
#include "assets/BundleCatalogue.h"

#include <limits>

#include "platform/engine/Numbers.h"
#include "platform/engine/SafePath.h"

namespace GameFramework {

namespace {

// The pieces are views into the line, which must outlive them. There is at least one piece: ""
// gives one empty piece, "a:3" gives "a" and "3".
std::vector<std::string_view> SplitColons(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto colon = line.find(':', start);
        pieces.push_back(line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) return pieces;
        start = colon + 1;
    }
}

bool ParseLine(std::string_view text, CatalogueLine& line) {
    const auto pieces = SplitColons(text);
    if (pieces.size() < 2 || !IsSafeBundlePath(pieces[0])) return false;
    const auto version = ParseCatalogueVersion(pieces[1]);
    if (!version) return false;
    line.path = std::string(pieces[0]);
    line.version = *version;
    if (pieces.size() > 2) {
        const auto size = citadel::engine::ParseInt64(pieces[2]);
        if (!size) return false;
        line.size = *size;
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> ParseCatalogueVersion(std::string_view text) {
    // The minus sign is refused up front because "-0" could otherwise parse to 0 and pass the
    // range check below, which accepts up to 4294967295.
    if (text.empty() || text[0] == '-') return std::nullopt;
    const auto value = citadel::engine::ParseInt64(text);
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

bool IsSafeBundlePath(std::string_view path) {
    if (path.empty()) return false;
    const auto normal = citadel::engine::NormalizeRelative(path, citadel::engine::Backslash::Refuse);
    // Accepts only a path that is already in normal form; one that normalizing would change is
    // refused, not repaired.
    return normal && *normal == path;
}

std::string ToLowerPath(std::string_view path) {
    std::string out(path);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

CatalogueRejection ParseRemoteCatalogue(const std::vector<std::string>& lines, std::uint32_t newVersion,
                                        ParsedCatalogue& out, std::size_t* badLine) {
    out.lines.clear();
    if (lines.empty()) return CatalogueRejection::Empty;
    const auto first = SplitColons(lines[0]);
    // The version is compared as text, so for version 7 the line "__Version:07" is a mismatch
    // although its number is equal.
    if (first.size() < 2 || first[0] != "__Version" || first[1] != std::to_string(newVersion))
        return CatalogueRejection::VersionMismatch;
    out.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        CatalogueLine line;
        if (!ParseLine(lines[i], line)) {
            if (badLine) *badLine = i + 1;
            out.lines.clear();
            return CatalogueRejection::BadLine;
        }
        out.lines.push_back(std::move(line));
    }
    return CatalogueRejection::None;
}

// "a;b;" gives "a", "b" and "", and an empty text gives one empty entry, so the result has at
// least one element.
std::vector<std::string> ParseStreamingList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        const auto semi = text.find(';', start);
        entries.emplace_back(text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos) return entries;
        start = semi + 1;
    }
}

}  // namespace GameFramework
