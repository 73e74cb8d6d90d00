// Laying out 1 000 characters of mixed Latin and CJK text (a wrapped label
// of 400 pixels at 20 pixels, colour markup included) once the faces have
// cached its glyphs and runs, beside two baselines in the same loop: the
// plain sum of the characters' advances read through FreeType, and
// HarfBuzz shaping the text alone (no wrapping, fallback or positions).
// Uses the fonts of the demo content (fonts-dejavu-core,
// fonts-wqy-microhei); without them it reports an error.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <chrono>
#include <string>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/TextLayout.h"
#include "support/Goal.h"

namespace {

using namespace citadel::text;
using Clock = std::chrono::steady_clock;

constexpr const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr std::size_t kCharacters = 1000;

// Words, ideographs, punctuation and a colour tag, repeated up to 1 000
// characters (the tags not counted).
std::string MixedText() {
    const std::string pattern = "Attack the castle at dawn, 攻城部队已经出发。[ffcc00]Gold +120[-] 金币奖励！ ";
    std::string text;
    while (ParseMarkup(text, true).chars.size() < kCharacters) text += pattern;
    while (ParseMarkup(text, true).chars.size() > kCharacters) {
        std::size_t cut = text.size() - 1;
        while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

struct Fixture {
    LayoutRequest request;
    std::string plain;
    std::vector<MarkedChar> characters;
    bool ok = false;
    Fixture() {
        std::string error;
        auto latin = FontFace::FromFile(kLatin, 0, &error);
        auto cjk = FontFace::FromFile(kCjk, 0, &error);
        if (!latin || !cjk) return;
        request.fonts = {latin, cjk};
        request.text = MixedText();
        request.fontSize = 20;
        request.width = 400;
        request.height = 100000;
        request.overflow = Overflow::ClampContent;
        plain = StripMarkup(request.text);
        characters = ParseMarkup(plain, false).chars;
        ok = true;
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The naive measure: each character's glyph and advance asked of FreeType.
long AdvanceSum(const Fixture& f) {
    long sum = 0;
    FT_Face latin = f.request.fonts[0]->ftFace();
    FT_Face cjk = f.request.fonts[1]->ftFace();
    for (const MarkedChar& ch : f.characters) {
        const char32_t c = ch.codePoint;
        FT_Face face = latin;
        FT_UInt glyph = FT_Get_Char_Index(latin, c);
        if (glyph == 0) glyph = FT_Get_Char_Index(face = cjk, c);
        FT_Fixed advance = 0;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance);
        sum += advance;
    }
    return sum;
}

template <class F>
Clock::duration Time(F&& f) {
    const auto t0 = Clock::now();
    f();
    return Clock::now() - t0;
}

void BM_MixedLayoutCachedVersusBaselines(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("the demo fonts are not installed");
        return;
    }
    benchmark::DoNotOptimize(LayOut(f.request));  // fills the caches
    Clock::duration ours{}, advances{}, shaping{};
    for (auto _ : state) {
        ours += Time([&] { benchmark::DoNotOptimize(LayOut(f.request)); });
        advances += Time([&] { benchmark::DoNotOptimize(AdvanceSum(f)); });
        shaping += Time([&] { benchmark::DoNotOptimize(f.request.fonts[0]->ShapeUncached(f.plain)); });
    }
    const auto n = static_cast<double>(state.iterations());
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["layout_us"] = us(ours);
    state.counters["ft_advance_sum_us"] = us(advances);
    state.counters["hb_shape_us"] = us(shaping);
    state.counters["ratio_to_advance_sum"] = us(ours) / us(advances);
    state.counters["ratio_to_shaping"] = us(ours) / us(shaping);
    citadel::bench::ReportGoal(state, "1000 mixed characters laid out <= 200 us (glyphs cached)", us(ours) <= 200.0);
}
BENCHMARK(BM_MixedLayoutCachedVersusBaselines)->Unit(benchmark::kMicrosecond);

}  // namespace
