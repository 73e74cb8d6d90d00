// Opening a 50 MB bundle (memory-mapped) and fetching one asset by name,
// beside reading the same file whole into memory. The last benchmark times
// both in one loop and reports open+lookup as a fraction of the whole read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/RespakBuilder.h"

namespace {

constexpr int kAssets = 500;
constexpr std::size_t kAssetBytes = 100 * 1024;  // 500 x 100 KiB = 50 MB

const std::string& BundleFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "citadel-bench-50mb.respak";
        citadel::bundle::RespakBuilder builder("bench/big");
        for (int i = 0; i < kAssets; ++i) {
            std::string bytes(kAssetBytes, static_cast<char>('a' + i % 26));
            builder.Add("assets/item" + std::to_string(i), "bytes", std::move(bytes));
        }
        std::ofstream(file, std::ios::binary) << builder.Build();
        return file.string();
    }();
    return path;
}

void OpenAndFetch() {
    auto bundle = citadel::bundle::AssetBundle::LoadFromFile(BundleFile());
    auto asset = bundle->LoadAsset("assets/item250");
    benchmark::DoNotOptimize(asset->bytes().data());
    bundle->Unload(true);
}

void ReadWhole() {
    std::ifstream in(BundleFile(), std::ios::binary);
    std::string bytes(std::filesystem::file_size(BundleFile()), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
}

void BM_OpenMappedAndFetchOneAsset(benchmark::State& state) {
    for (auto _ : state) OpenAndFetch();
}
BENCHMARK(BM_OpenMappedAndFetchOneAsset)->Unit(benchmark::kMicrosecond);

void BM_ReadWholeFile(benchmark::State& state) {
    for (auto _ : state) ReadWhole();
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMicrosecond);

void BM_OpenAndFetchVersusWholeRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        OpenAndFetch();
        const auto t1 = Clock::now();
        ReadWhole();
        ours += t1 - t0;
        baseline += Clock::now() - t1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["open_fetch_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["whole_read_us"] = std::chrono::duration<double, std::micro>(baseline).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_OpenAndFetchVersusWholeRead)->Unit(benchmark::kMillisecond);

}  // namespace
