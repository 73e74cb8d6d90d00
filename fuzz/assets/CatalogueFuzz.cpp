// Arbitrary catalogue texts: the remote version catalogue, the package bundle
// list and the catalogue text converters must never crash, an accepted
// catalogue holds only safe bundle paths, and a version list written back
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetConst.h"
#include "assets/BundleCatalogue.h"
#include "platform/engine/ScriptError.h"
#include "util/file/FileTool.h"

namespace {

template <class F>
void Guarded(F&& convert) {
    try {
        convert();
    } catch (const citadel::ScriptError&) {
        // malformed text is refused with an error, never a crash
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    GameFramework::ParsedCatalogue catalogue;
    const auto lines = Core::FileTool::SplitLines(text);
    std::uint32_t version = 0;
    if (!lines.empty()) {
        const auto colon = lines[0].find(':');
        if (colon != std::string::npos)
            version = GameFramework::ParseCatalogueVersion(std::string_view(lines[0]).substr(colon + 1)).value_or(0);
    }
    if (GameFramework::ParseRemoteCatalogue(lines, version, catalogue) == GameFramework::CatalogueRejection::None) {
        for (const auto& line : catalogue.lines)
            if (!GameFramework::IsSafeBundlePath(line.path)) __builtin_trap();
    }
    (void)GameFramework::ParseStreamingList(text);

    Guarded([&] { (void)AssetConst::StrToDic(text); });
    Guarded([&] { (void)AssetConst::StringKeyVerToDic(text); });
    Guarded([&] {
        const auto map = AssetConst::VerToDic(text, ",");
        bool plain = true;
        for (const auto& [key, value] : map)
            plain = plain && key.find_first_of(",:") == std::string::npos && value.find_first_of(",:") == std::string::npos;
        if (plain) {
            const auto again = AssetConst::VerToDic(AssetConst::DicToVer(map, ","), ",");
            if (again.entries() != map.entries()) __builtin_trap();
        }
    });
    return 0;
}
