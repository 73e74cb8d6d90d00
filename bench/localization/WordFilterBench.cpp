// Sensitive-word masking of chat: one 120-byte line and 1 MB of mixed
// Chinese and ASCII text, with 10 000 and 100 000 words, and building the
// masker for 100 000 words. The literal sequential replace runs beside it
// on the same texts (once, it is slow) and must give the same result.
// Goals: a line <= 2 us with 100 000 words; 1 MB >= 300 MB/s with 10 000
// words and >= 150 MB/s with 100 000; building for 100 000 words <= 100 ms.
// And one IsForbid over 500 patterns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

#include "localization/ForbidPatterns.h"
#include "localization/ReferenceMasking.h"
#include "localization/SensitiveMasker.h"
#include "support/Goal.h"

namespace {

using citadel::bench::ReportGoal;
// Chat text: about two thirds common Chinese characters (3000 of them), the
// rest ASCII words, blanks and digits.
const char* const kAscii[] = {"ok", "gg", "lol", " ", "team", "go", "win", "1", "2", "!", " ", "push"};

std::string Han(std::uint32_t index) {
    const std::uint32_t cp = 0x4E00 + index;
    std::string s;
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    return s;
}

std::string RandomChat(std::mt19937& rng, std::size_t bytes) {
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::uint32_t> han(0, 2999);
    std::uniform_int_distribution<std::size_t> ascii(0, std::size(kAscii) - 1);
    std::string text;
    while (text.size() < bytes) text += kind(rng) == 0 ? std::string(kAscii[ascii(rng)]) : Han(han(rng));
    return text;
}

std::vector<std::string> RandomWords(std::mt19937& rng, std::size_t count) {
    std::uniform_int_distribution<int> len(2, 5);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) words.push_back(RandomChat(rng, static_cast<std::size_t>(len(rng)) * 3));
    return words;
}

constexpr std::size_t kLineBytes = 120;
constexpr std::size_t kLines = 512;

struct Fixture {
    std::vector<std::string> words;
    std::vector<std::string> lines;
    std::string megabyte;
    GameFramework::SensitiveMasker masker{{}};
    explicit Fixture(std::size_t wordCount) {
        std::mt19937 rng(7);
        megabyte = RandomChat(rng, 1 << 20);
        for (std::size_t i = 0; i < kLines; ++i) lines.push_back(RandomChat(rng, kLineBytes));
        words = RandomWords(rng, wordCount);
        masker = GameFramework::SensitiveMasker(words);
    }
};

const Fixture& Data(std::size_t wordCount) {
    static std::map<std::size_t, Fixture> fixtures;
    auto it = fixtures.find(wordCount);
    if (it == fixtures.end()) it = fixtures.emplace(wordCount, Fixture(wordCount)).first;
    return it->second;
}

double Seconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The sequential replace over the same texts, seconds per text; every
// result is checked against the masker's.
double ReferenceSeconds(benchmark::State& state, const Fixture& d, const std::vector<std::string>& texts) {
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& text : texts)
        if (citadel::testing::ReferenceMask(text, d.words) != d.masker.Mask(text))
            state.SkipWithError("the masker and the sequential replace differ");
    return Seconds(begin) / static_cast<double>(texts.size());
}

void BM_MaskLine(benchmark::State& state) {
    const auto wordCount = static_cast<std::size_t>(state.range(0));
    const Fixture& d = Data(wordCount);
    std::size_t i = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(d.masker.Mask(d.lines[i++ % kLines]));
    const double lineUs = 1e6 * Seconds(begin) / static_cast<double>(state.iterations());
    // The replace costs about a millisecond per line per 10 000 words: a few lines do.
    const std::vector<std::string> sample(d.lines.begin(), d.lines.begin() + 8);
    const double replaceUs = 1e6 * ReferenceSeconds(state, d, sample);
    state.counters["line_us"] = lineUs;
    state.counters["replace_line_us"] = replaceUs;
    state.counters["speedup"] = replaceUs / lineUs;
    if (wordCount >= 100000) ReportGoal(state, "<= 2 us per line", lineUs <= 2.0);
}
BENCHMARK(BM_MaskLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MaskMegabyte(benchmark::State& state) {
    const auto wordCount = static_cast<std::size_t>(state.range(0));
    const Fixture& d = Data(wordCount);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(d.masker.Mask(d.megabyte));
    const double mbPerSecond = static_cast<double>(state.iterations() * d.megabyte.size()) / Seconds(begin) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.megabyte.size()));
    // The replace over 1 MB takes seconds with 10 000 words and minutes with
    // 100 000: it runs (and is checked) at 10 000 only.
    if (wordCount <= 10000) {
        const double replaceSeconds = ReferenceSeconds(state, d, {d.megabyte});
        state.counters["replace_MB/s"] = static_cast<double>(d.megabyte.size()) / replaceSeconds / 1e6;
    }
    const double goal = wordCount <= 10000 ? 300 : 150;
    ReportGoal(state, ">= " + std::to_string(static_cast<int>(goal)) + " MB/s", mbPerSecond >= goal);
}
BENCHMARK(BM_MaskMegabyte)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildMasker(benchmark::State& state) {
    const Fixture& d = Data(static_cast<std::size_t>(state.range(0)));
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(GameFramework::SensitiveMasker(d.words));
    const double ms = 1e3 * Seconds(begin) / static_cast<double>(state.iterations());
    ReportGoal(state, "<= 100 ms", ms <= 100);
}
BENCHMARK(BM_BuildMasker)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IsForbid500Patterns(benchmark::State& state) {
    std::mt19937 rng(11);
    std::vector<std::optional<std::string>> slots;
    for (int i = 0; i < 500; ++i) slots.emplace_back("(" + RandomChat(rng, 6) + "|bad" + std::to_string(i) + ")\\d*");
    std::string error;
    const auto list = GameFramework::ForbidPatterns::Compile(slots, &error);
    const std::string text = RandomChat(rng, 200);
    for (auto _ : state) benchmark::DoNotOptimize(list->IsForbid(text));
}
BENCHMARK(BM_IsForbid500Patterns)->Unit(benchmark::kMicrosecond);

}  // namespace
