// The sensitive-word masking written out literally, in UTF-16 as the
// original runtime's strings are: for each word in list order, replace every
// occurrence (exact, left to right, non-overlapping) in the text as it stands
// by as many asterisks as the word has UTF-16 units. The fast masker must
// give exactly this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Utf16.h"

namespace citadel::testing {

inline std::string ReferenceMask(const std::string& text, const std::vector<std::string>& words) {
    std::u16string current = engine::Utf8ToUtf16(text);
    for (const auto& w8 : words) {
        const std::u16string w = engine::Utf8ToUtf16(w8);
        if (w.empty()) continue;
        const std::u16string stars(w.size(), u'*');
        std::u16string out;
        std::size_t from = 0;
        for (std::size_t at = current.find(w); at != std::u16string::npos; at = current.find(w, from)) {
            out += std::u16string_view(current).substr(from, at - from);
            out.append(stars);
            from = at + w.size();
        }
        out += std::u16string_view(current).substr(from);
        current = std::move(out);
    }
    return engine::Utf16ToUtf8(current);
}

}  // namespace citadel::testing
