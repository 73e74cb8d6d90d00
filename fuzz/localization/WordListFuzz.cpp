// Arbitrary word lists and texts: the list parsers, the forbidden patterns and
// the masking must never crash, and on valid UTF-8 the masking must equal the
// literal sequential replace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "localization/ForbidPatterns.h"
#include "localization/ReferenceMasking.h"
#include "localization/SensitiveMasker.h"
#include "localization/WordLists.h"
#include "platform/engine/Utf16.h"

namespace {
bool IsValidUtf8(std::string_view s) {
    return citadel::engine::Utf16ToUtf8(citadel::engine::Utf8ToUtf16(s)) == s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view list = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

    const auto words = GameFramework::SplitWordListLines(list);
    const std::string masked = GameFramework::SensitiveMasker(words).Mask(text);
    if (IsValidUtf8(list) && IsValidUtf8(text) && masked != citadel::testing::ReferenceMask(std::string(text), words))
        __builtin_trap();

    std::string error;
    GameFramework::ForbidPatterns::Limits limits;
    limits.matchLimit = 10000;
    if (auto patterns = GameFramework::ForbidPatterns::Compile(GameFramework::ParseForbidLines(list), &error, limits)) {
        patterns->IsForbid(text);
        patterns->Replace(text);
    }
    return 0;
}
