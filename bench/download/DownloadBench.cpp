// Update downloads and unpacking over loopback nginx, each beside a peer
// tool on the same server in the same iteration:
//   - 500 files of 64 KiB: the batch downloader beside `curl --parallel`
//     and `aria2c -j 16`;
//   - one file of 256 MiB: the single-file loader (no step pause) beside
//     `curl`, and the multi-connection downloader (8 parts) beside
//     `aria2c -x 8 -s 8`;
//   - a 200 MiB zip: the archive layer's extraction beside `bsdtar -x`.
// Each benchmark's time is ours; the counters give both times in seconds
// and `ratio` = peer time / our time (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "download/DownLoadFile.h"
#include "download/MultiDownloader.h"
#include "platform/archive/Extract.h"
#include "platform/http/SegmentedDownload.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace {

namespace fs = std::filesystem;
using citadel::testing::NginxServer;
using citadel::testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kBatchFiles = 500;
constexpr std::size_t kBatchFileBytes = 64 << 10;
constexpr std::size_t kBigBytes = std::size_t{256} << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeShell(const std::string& command) {
    const auto began = Clock::now();
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
    return Seconds(Clock::now() - began);
}

// The served site: the batch files, the big file, and the zip to unpack.
struct Site {
    TempDir site;
    TempDir scratch;
    std::unique_ptr<NginxServer> server;
    std::string zip;

    Site() {
        for (int i = 0; i < kBatchFiles; ++i) {
            site.Write("batch/" + std::to_string(i) + ".respak", citadel::testing::Pattern(kBatchFileBytes, static_cast<unsigned>(i)));
        }
        {
            std::ofstream big(site / "big.bin", std::ios::binary);
            const std::string block = citadel::testing::Pattern(std::size_t{1} << 20, 99);
            for (std::size_t i = 0; i < (kBigBytes >> 20); ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        MakeZip();
        server = std::make_unique<NginxServer>(site.path());
    }

    // 100 files of 2 MiB, half pseudo-random bytes and half repetitive
    // text, deflated by the zip tool.
    void MakeZip() {
        const std::string text = [] {
            std::string t;
            while (t.size() < (std::size_t{2} << 20)) t += "local unit = Units.Get(id) -- keep the cache warm\n";
            t.resize(std::size_t{2} << 20);
            return t;
        }();
        for (int i = 0; i < 100; ++i) {
            scratch.Write("zipsrc/part" + std::to_string(i) + ".bin",
                          i % 2 ? text : citadel::testing::Pattern(std::size_t{2} << 20, static_cast<unsigned>(i)));
        }
        zip = scratch / "update.zip";
        std::system(("cd " + scratch / "zipsrc" + " && zip -q -r " + zip + " . >/dev/null 2>&1").c_str());
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

void Report(benchmark::State& state, double ours, double peer, const char* peerName) {
    state.counters["ours_s"] = ours;
    state.counters[std::string(peerName) + "_s"] = peer;
    state.counters["ratio"] = ours > 0 && peer > 0 ? peer / ours : 0;
}

double OurBatch(const std::string& folder) {
    auto& site = TheSite();
    GameFramework::MultiDownloader::Reset();
    int done = 0;
    int failed = 0;
    const auto began = Clock::now();
    for (int i = 0; i < kBatchFiles; ++i) {
        GameFramework::MultiDownloader::Download(site.server->Url("/batch/" + std::to_string(i) + ".respak"),
                                                 folder + "/" + std::to_string(i) + ".respak",
                                                 [&](int, std::string error) {
                                                     ++done;
                                                     failed += error.empty() ? 0 : 1;
                                                 });
    }
    while (done < kBatchFiles) {
        GameFramework::MultiDownloader::Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = Seconds(Clock::now() - began);
    return failed == 0 ? seconds : -1;
}

void BM_Batch500x64KiB(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.server->Running()) return state.SkipWithError("nginx did not start");
    const std::string curlConfig = site.scratch / "curl.cfg";
    const std::string ariaList = site.scratch / "aria.txt";
    {
        std::ofstream curl(curlConfig);
        std::ofstream aria(ariaList);
        for (int i = 0; i < kBatchFiles; ++i) {
            const std::string url = site.server->Url("/batch/" + std::to_string(i) + ".respak");
            curl << "url = \"" << url << "\"\noutput = \"" << site.scratch / ("curl/" + std::to_string(i)) << "\"\n";
            aria << url << "\n";
        }
    }
    double curl = 0;
    double aria = 0;
    double ours = 0;
    for (auto _ : state) {
        fs::remove_all(site.scratch / "ours");
        fs::remove_all(site.scratch / "curl");
        fs::remove_all(site.scratch / "aria");
        fs::create_directories(site.scratch / "curl");
        ours = OurBatch(site.scratch / "ours");
        curl = TimeShell("curl -s --parallel --parallel-max 50 -K " + curlConfig);
        aria = TimeShell("aria2c -q -j 16 --allow-overwrite=true --auto-file-renaming=false -d " + site.scratch / "aria" +
                         " -i " + ariaList);
        state.SetIterationTime(ours);
    }
    Report(state, ours, curl, "curl");
    state.counters["aria2c_s"] = aria;
    state.counters["ratio_aria2c"] = ours > 0 ? aria / ours : 0;
}
BENCHMARK(BM_Batch500x64KiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double OurSingle(const std::string& target) {
    auto& site = TheSite();
    using GameFramework::DownLoadFile;
    DownLoadFile::Stop();
    DownLoadFile::StartDownThreader();
    const auto began = Clock::now();
    DownLoadFile::DownLoad(site.server->Url("/big.bin"), target, 0);
    while (DownLoadFile::downStatus < DownLoadFile::STATUS_FINISHED) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = Seconds(Clock::now() - began);
    return DownLoadFile::downStatus == DownLoadFile::STATUS_FINISHED ? seconds : -1;
}

void BM_Single256MiB(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.server->Running()) return state.SkipWithError("nginx did not start");
    double ours = 0;
    double curl = 0;
    for (auto _ : state) {
        fs::remove(site.scratch / "single.bin");
        fs::remove(site.scratch / "curl.bin");
        ours = OurSingle(site.scratch / "single.bin");
        curl = TimeShell("curl -s -o " + site.scratch / "curl.bin" + " " + site.server->Url("/big.bin"));
        state.SetIterationTime(ours);
    }
    GameFramework::DownLoadFile::Reset();
    Report(state, ours, curl, "curl");
}
BENCHMARK(BM_Single256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double OurSegmented(const std::string& target) {
    auto& site = TheSite();
    citadel::http::DownloadSettings settings;
    settings.ChunkCount = 8;
    settings.ParallelDownload = true;
    auto download = citadel::http::SegmentedDownload::Create(settings);
    std::atomic<bool> ok{false};
    download->AddCompletedHandler([&](const std::optional<std::string>& error) { ok = !error; });
    const auto began = Clock::now();
    download->Start(site.server->Url("/big.bin"), target);
    while (!download->IsDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = Seconds(Clock::now() - began);
    return ok ? seconds : -1;
}

void BM_Segmented256MiB(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.server->Running()) return state.SkipWithError("nginx did not start");
    double ours = 0;
    double aria = 0;
    for (auto _ : state) {
        fs::remove(site.scratch / "seg.bin");
        fs::remove_all(site.scratch / "aria-big");
        ours = OurSegmented(site.scratch / "seg.bin");
        aria = TimeShell("aria2c -q -x 8 -s 8 -k 1M --allow-overwrite=true --auto-file-renaming=false -d " +
                         site.scratch / "aria-big" + " " + site.server->Url("/big.bin"));
        state.SetIterationTime(ours);
    }
    Report(state, ours, aria, "aria2c");
}
BENCHMARK(BM_Segmented256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Unpack200MiBZip(benchmark::State& state) {
    auto& site = TheSite();
    double ours = 0;
    double bsdtar = 0;
    for (auto _ : state) {
        fs::remove_all(site.scratch / "unpack-ours");
        fs::remove_all(site.scratch / "unpack-bsdtar");
        fs::create_directories(site.scratch / "unpack-bsdtar");
        const auto began = Clock::now();
        citadel::archive::ExtractAll(site.zip, site.scratch / "unpack-ours");
        ours = Seconds(Clock::now() - began);
        bsdtar = TimeShell("bsdtar -xf " + site.zip + " -C " + site.scratch / "unpack-bsdtar");
        state.SetIterationTime(ours);
    }
    Report(state, ours, bsdtar, "bsdtar");
}
BENCHMARK(BM_Unpack200MiBZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
