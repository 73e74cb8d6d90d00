// Masking 1 MB of mixed Chinese and ASCII chat text with 10 000 sensitive
// words, the automaton-based masker beside the literal sequential replace;
// and one IsForbid over 500 patterns.
#include <benchmark/benchmark.h>

#include <random>

#include "localization/ForbidPatterns.h"
#include "localization/ReferenceMasking.h"
#include "localization/SensitiveMasker.h"

namespace {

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

struct Fixture {
    std::string text;
    std::vector<std::string> words;
    Fixture() {
        std::mt19937 rng(7);
        text = RandomChat(rng, 1 << 20);
        words = RandomWords(rng, 10000);
    }
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

void BM_MaskAutomaton(benchmark::State& state) {
    const auto& d = Data();
    const GameFramework::SensitiveMasker masker(d.words);
    for (auto _ : state) benchmark::DoNotOptimize(masker.Mask(d.text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_MaskAutomaton)->Unit(benchmark::kMillisecond);

void BM_MaskSequentialReplace(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) benchmark::DoNotOptimize(citadel::testing::ReferenceMask(d.text, d.words));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_MaskSequentialReplace)->Unit(benchmark::kMillisecond)->Iterations(1);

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
