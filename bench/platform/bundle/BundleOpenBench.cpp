// Opening a 50 MB bundle (memory-mapped) and fetching one asset by name,
// beside reading the same file whole into memory, both warm (the file in
// the page cache) and cold (its pages dropped from the cache before every
// open and every read, as after a reboot or a fresh download).
// Goal: open + fetch at most a tenth of the whole read, warm and cold.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/bundle/AssetBundle.h"
#include "platform/bundle/RespakBuilder.h"
#include "support/Goal.h"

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
        // Written pages must reach the disk before they can be dropped.
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return file.string();
    }();
    return path;
}

// Asks the kernel to forget the file's cached pages (no privileges needed
// for a file we can open; clean pages go at once).
void DropFromPageCache() {
    const int fd = ::open(BundleFile().c_str(), O_RDONLY);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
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
    const bool cold = state.range(0) != 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration baseline{};
    for (auto _ : state) {
        if (cold) DropFromPageCache();
        const auto t0 = Clock::now();
        OpenAndFetch();
        const auto t1 = Clock::now();
        if (cold) DropFromPageCache();
        const auto t2 = Clock::now();
        ReadWhole();
        ours += t1 - t0;
        baseline += Clock::now() - t2;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["open_fetch_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["whole_read_us"] = std::chrono::duration<double, std::micro>(baseline).count() / n;
    const double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
    state.counters["ratio"] = ratio;
    citadel::bench::ReportGoal(state, "open + fetch <= 0.1 x whole read", ratio <= 0.1);
}
BENCHMARK(BM_OpenAndFetchVersusWholeRead)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
