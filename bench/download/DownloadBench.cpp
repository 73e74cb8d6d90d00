// Update downloads and unpacking over loopback nginx, each beside a peer
// tool on the same server, every tool as a whole process the way a user
// runs it (ours is `citadel fetch`), in alternating order from iteration
// to iteration; the counters are medians over every iteration, and
// `ratio` = peer time / our time (above 1: we are faster):
//   - 500 and 2 000 files of 64 KiB: `citadel fetch --parallel 16` beside
//     `curl --parallel --parallel-max 16` and `aria2c -j 16` (goal >= 1.1x curl);
//   - one file of 256 MiB: `citadel fetch` beside `curl` (goal >= 1.2x), and
//     with 8 connections beside `aria2c -x 8 -s 8`;
//   - a zip of 100 files, 200 MiB of them: the archive layer's extraction
//     beside `bsdtar -x`; both results are checked.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/archive/Extract.h"
#include "support/Goal.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "support/TestBytes.h"

namespace {

namespace fs = std::filesystem;
using citadel::testing::NginxServer;
using citadel::testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kBatchFiles = 2000;  // the site holds the larger batch; the smaller uses its first files
constexpr std::size_t kBatchFileBytes = 64 << 10;
constexpr int kZipParts = 100;  // of 2 MiB each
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
    bool zipMade = false;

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
        // Some 500 MiB were just written: flushed now, so the kernel's
        // write-back does not land on the first timed runs of whichever
        // tool happens to run then.
        ::sync();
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
        for (int i = 0; i < kZipParts; ++i) {
            scratch.Write("zipsrc/part" + std::to_string(i) + ".bin",
                          i % 2 ? text : citadel::testing::Pattern(std::size_t{2} << 20, static_cast<unsigned>(i)));
        }
        zip = scratch / "update.zip";
        zipMade = std::system(("cd " + scratch / "zipsrc" + " && zip -q -r " + zip + " . >/dev/null 2>&1").c_str()) == 0;
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs ours and the peer once each per iteration, the peer first every
// other iteration; reports the medians, their ratio and the goal.
template <class Prepare>
void Race(benchmark::State& state, Prepare prepare, const std::string& ours, const std::string& peer,
          const char* peerName, double goal) {
    std::vector<double> oursTimes, peerTimes;
    bool failed = false;
    for (auto _ : state) {
        prepare();
        const bool peerFirst = oursTimes.size() % 2 == 1;
        double peerSeconds = peerFirst ? TimeShell(peer) : 0;
        const double oursSeconds = TimeShell(ours);
        if (!peerFirst) peerSeconds = TimeShell(peer);
        failed = failed || oursSeconds < 0 || peerSeconds < 0;
        oursTimes.push_back(oursSeconds);
        peerTimes.push_back(peerSeconds);
        state.SetIterationTime(std::max(oursSeconds, 1e-9));
    }
    if (failed) return state.SkipWithError("a download failed");
    const double oursMedian = Median(oursTimes), peerMedian = Median(peerTimes);
    state.counters["ours_s"] = oursMedian;
    state.counters[std::string(peerName) + "_s"] = peerMedian;
    const double ratio = peerMedian / oursMedian;
    state.counters["ratio"] = ratio;
    if (goal > 0) {
        char text[64];
        std::snprintf(text, sizeof text, ">= %.1fx %s", goal, peerName);
        citadel::bench::ReportGoal(state, text, ratio >= goal);
    }
}

std::string Fetch(const std::string& list, const std::string& out, const std::string& extra = "") {
    return std::string(CITADEL_EXE) + " fetch " + list + " --out " + out + " " + extra;
}

void Batch(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.server->Running()) return state.SkipWithError("nginx did not start");
    const int files = static_cast<int>(state.range(0));
    const std::string tag = std::to_string(files);
    const std::string list = site.scratch / ("list" + tag + ".txt");
    const std::string curlConfig = site.scratch / ("curl" + tag + ".cfg");
    {
        std::ofstream ours(list);
        std::ofstream curl(curlConfig);
        for (int i = 0; i < files; ++i) {
            const std::string url = site.server->Url("/batch/" + std::to_string(i) + ".respak");
            ours << url << "\n";
            curl << "url = \"" << url << "\"\noutput = \"" << site.scratch / ("curl/" + std::to_string(i)) << "\"\n";
        }
    }
    auto prepare = [&] {
        for (const char* folder : {"ours", "curl", "aria"}) fs::remove_all(site.scratch / folder);
        fs::create_directories(site.scratch / "curl");
    };
    if (state.range(1) == 0) {
        Race(state, prepare, Fetch(list, site.scratch / "ours", "--parallel 16"),
             "curl -s --fail --parallel --parallel-max 16 -K " + curlConfig, "curl", 1.1);
    } else {
        Race(state, prepare, Fetch(list, site.scratch / "ours", "--parallel 16"),
             "aria2c -q -j 16 --allow-overwrite=true --auto-file-renaming=false -d " + site.scratch / "aria" + " -i " + list,
             "aria2c", 0);
    }
}
BENCHMARK(Batch)
    ->Name("BM_Batch64KiBFiles")
    ->ArgNames({"files", "aria2c"})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_Single256MiB(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.server->Running()) return state.SkipWithError("nginx did not start");
    const std::string list = site.scratch / "big.txt";
    std::ofstream(list) << site.server->Url("/big.bin") << "\n";
    const bool segmented = state.range(0) > 1;
    auto prepare = [&] {
        fs::remove_all(site.scratch / "ours-big");
        fs::remove_all(site.scratch / "peer-big");
        fs::create_directories(site.scratch / "peer-big");
    };
    if (!segmented) {
        Race(state, prepare, Fetch(list, site.scratch / "ours-big"),
             "curl -s --fail -o " + site.scratch / "peer-big/big.bin" + " " + site.server->Url("/big.bin"), "curl", 1.2);
    } else {
        Race(state, prepare, Fetch(list, site.scratch / "ours-big", "--connections 8"),
             "aria2c -q -x 8 -s 8 -k 1M --allow-overwrite=true --auto-file-renaming=false -d " + site.scratch / "peer-big" +
                 " " + site.server->Url("/big.bin"),
             "aria2c", 0);
    }
}
BENCHMARK(BM_Single256MiB)->ArgName("connections")->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

std::int64_t FilesUnder(const std::string& folder) {
    std::int64_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) ++n;
    return n;
}

void BM_Unpack200MiBOfFiles(benchmark::State& state) {
    auto& site = TheSite();
    if (!site.zipMade) return state.SkipWithError("zip could not make the archive");
    double ours = 0;
    double bsdtar = 0;
    for (auto _ : state) {
        fs::remove_all(site.scratch / "unpack-ours");
        fs::remove_all(site.scratch / "unpack-bsdtar");
        fs::create_directories(site.scratch / "unpack-bsdtar");
        const auto began = Clock::now();
        const auto result = citadel::archive::ExtractAll(site.zip, site.scratch / "unpack-ours");
        ours = Seconds(Clock::now() - began);
        if (result.filesWritten != kZipParts || result.stopped) return state.SkipWithError("the extraction was incomplete");
        bsdtar = TimeShell("bsdtar -xf " + site.zip + " -C " + site.scratch / "unpack-bsdtar");
        if (bsdtar < 0 || FilesUnder(site.scratch / "unpack-bsdtar") != kZipParts) return state.SkipWithError("bsdtar failed");
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["bsdtar_s"] = bsdtar;
    state.counters["ratio"] = bsdtar / ours;
    state.counters["archive_MiB"] = static_cast<double>(fs::file_size(site.zip)) / (1 << 20);
    citadel::bench::ReportGoal(state, ">= 1.0x bsdtar", bsdtar / ours >= 1.0);
}
BENCHMARK(BM_Unpack200MiBOfFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
