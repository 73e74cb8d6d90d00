/*
 * Cuts a word-list text into non-empty lines, and for forbidden patterns turns each line into a
 * slot.
 */
#include "localization/WordLists.h"

namespace GameFramework {

std::vector<std::string> SplitWordListLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop runs one step past the last character to close a line without a line end. In
    // "a\r\nb" the LF finds i == start, so no empty line is added.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start) lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

std::vector<std::optional<std::string>> ParseForbidLines(std::string_view text) {
    std::vector<std::optional<std::string>> slots;
    for (auto& line : SplitWordListLines(text)) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            slots.emplace_back(std::nullopt);
        } else {
            // "x,a,b" gives "a,b"; "x," gives an empty pattern, not nullopt.
            slots.emplace_back(line.substr(comma + 1));
        }
    }
    return slots;
}

}  // namespace GameFramework
