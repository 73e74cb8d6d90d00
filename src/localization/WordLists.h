// The two word-list texts served by the content server. Both split into
// lines at every CR and every LF, drop empty lines and trim nothing else.
//   - forbidden patterns: "label,pattern" per line; everything after the
//     first "," (commas included) is the pattern; a line without "," keeps
//     its slot but carries no pattern;
//   - sensitive words: one word per line, taken exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework {

std::vector<std::string> SplitWordListLines(std::string_view text);

// One slot per line: the pattern text, or nullopt for a line without ",".
std::vector<std::optional<std::string>> ParseForbidLines(std::string_view text);

}  // namespace GameFramework
