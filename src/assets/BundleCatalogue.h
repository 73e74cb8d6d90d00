// The two catalogue texts the bundle catalogue reads, parsed without side
// effects so that a catalogue is applied only when all of it is valid (and so
// that the parsers can be fuzzed on their own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework {

struct CatalogueLine {
    std::string path;
    std::uint32_t version = 0;
    std::optional<std::int64_t> size;
};

struct ParsedCatalogue {
    std::vector<CatalogueLine> lines;  // the "__Version" line first
};

// Why a remote catalogue is not applied.
enum class CatalogueRejection {
    None,
    Empty,            // no lines
    VersionMismatch,  // first line not "__Version:<newVersion>"
    BadLine,          // a line without a valid path, version or size
};

// Parses every line of a remote version catalogue ("path:version[:size]",
// further fields ignored). Bundle paths must be safe relative paths (no
// "..", no absolute names, no backslashes). On a bad line, `badLine` gets
// its 1-based number.
CatalogueRejection ParseRemoteCatalogue(const std::vector<std::string>& lines, std::uint32_t newVersion,
                                        ParsedCatalogue& out, std::size_t* badLine = nullptr);

// The package bundle list: every piece between ";" separators, an empty one
// included.
std::vector<std::string> ParseStreamingList(std::string_view text);

// An unsigned 32-bit decimal (a leading '+' allowed, nothing else).
std::optional<std::uint32_t> ParseCatalogueVersion(std::string_view text);

// A bundle path that stays inside any folder it is joined to: relative, no
// ".." or "." segments, no empty segments, no backslash, no NUL.
bool IsSafeBundlePath(std::string_view path);

// ASCII lower case, as bundle paths are keyed.
std::string ToLowerPath(std::string_view path);

}  // namespace GameFramework
