// Arbitrary label text and settings: the first four bytes choose overflow,
// alignment, line-break switches, width, height and spacing, the rest is the
// text (markup on). Layout must not crash, and what it reports must point
// into what it printed: character indexes rising inside the processed text,
// each naming the character found there, every glyph's character and link
// among those reported. Uses the demo's
// fonts when they are installed, else only the markup parser runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextMarkup.h"

namespace {

const std::vector<std::shared_ptr<citadel::text::FontFace>>& Fonts() {
    static const auto fonts = [] {
        std::vector<std::shared_ptr<citadel::text::FontFace>> loaded;
        std::string error;
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}) {
            if (auto face = citadel::text::FontFace::FromFile(path, 0, &error)) loaded.push_back(face);
        }
        return loaded;
    }();
    return fonts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace citadel::text;
    if (size < 4) return 0;
    LayoutRequest request;
    request.overflow = static_cast<Overflow>(data[0] % 4);
    request.alignment = static_cast<Alignment>((data[0] >> 2) % 5);
    request.rules = {(data[1] & 1) != 0, (data[1] & 2) != 0, (data[1] & 4) != 0};
    request.maxLines = (data[1] >> 3) % 4;
    request.width = data[2];
    request.height = data[3];
    request.spacingX = static_cast<int>(data[1] >> 5) - 2;
    request.spacingY = static_cast<int>(data[0] >> 5) - 2;
    request.fontSize = 1 + data[3] % 40;
    request.text.assign(reinterpret_cast<const char*>(data + 4), size - 4);
    (void)StripMarkup(request.text);
    request.fonts = Fonts();
    if (request.fonts.empty()) return 0;

    const TextLayout layout = LayOut(request);
    std::int32_t lastIndex = -1;
    for (const CharacterPosition& c : layout.characters) {
        if (c.index <= lastIndex || c.byteOffset >= layout.processedText.size()) __builtin_trap();
        lastIndex = c.index;
        const auto there = ParseMarkup(std::string_view(layout.processedText).substr(c.byteOffset, 4), false);
        if (there.chars.empty() || there.chars.front().codePoint != c.codePoint) __builtin_trap();
    }
    for (const GlyphQuad& g : layout.glyphs) {
        if (g.character >= layout.characters.size() || g.font >= request.fonts.size()) __builtin_trap();
        if (g.link >= static_cast<std::int32_t>(layout.links.size())) __builtin_trap();
    }
    return 0;
}
