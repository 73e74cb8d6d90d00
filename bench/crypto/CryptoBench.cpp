// Ciphers and digests, each beside its baseline in the same run:
//   XXTEA framed encrypt / decrypt     vs memcpy of the same bytes (goal >= 300 MB/s)
//   AssetCipher AESEncrypt / Decrypt   vs a direct EVP AES-256-CBC call  (goal within 10%)
//   AssetCipher GetMD5 of a file       vs EVP MD5 of the bytes in memory (goal within 10%)
// Benchmarks come in pairs "<name>/ours" and "<name>/baseline"; after the run
// the ratio ours / baseline of their times is printed for every pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "crypto/Aes.h"
#include "crypto/AssetCipher.h"
#include "crypto/Base64.h"
#include "crypto/XXTea.h"
#include "platform/engine/BuildSettings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

const Bytes kXXTeaKey = RandomBytes(16, 1);

void XXTeaEncrypt(benchmark::State& state) {
    const Bytes plain = RandomBytes(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) benchmark::DoNotOptimize(XXTea::Encrypt(plain, kXXTeaKey));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void XXTeaDecrypt(benchmark::State& state) {
    const Bytes sealed = *XXTea::Encrypt(RandomBytes(static_cast<std::size_t>(state.range(0)), 2), kXXTeaKey);
    for (auto _ : state) benchmark::DoNotOptimize(XXTea::Decrypt(sealed, kXXTeaKey));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The copy both XXTEA forms make at least once (into their result).
void Memcpy(benchmark::State& state) {
    const Bytes plain = RandomBytes(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) {
        Bytes out(plain.size());
        std::memcpy(out.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A caller doing AES-256-CBC itself: the IV and key already at hand, one
// context per call, output allocated per call.
Bytes DirectEvp(const std::string& key, const std::string& iv, const Bytes& in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                      reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0);
    Bytes out(in.size() + 16);
    int n = 0;
    int tail = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

struct AesMaterial {
    std::string key, iv;
};

const AesMaterial& Material() {
    static const AesMaterial m = [] {
        using citadel::engine::BuildSettings;
        const std::string salt = *citadel::crypto::Base64Decode(BuildSettings::Get("aes_salt"));
        return AesMaterial{citadel::crypto::DerivePasswordBytes(BuildSettings::Get("aes_password"), salt, 100, 32),
                           *citadel::crypto::Base64Decode(BuildSettings::Get("aes_iv"))};
    }();
    return m;
}

void AesEncryptOurs(benchmark::State& state) {
    const Bytes plain = RandomBytes(static_cast<std::size_t>(state.range(0)), 3);
    for (auto _ : state) benchmark::DoNotOptimize(citadel::crypto::AssetCipher::AESEncrypt(plain));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void AesEncryptBaseline(benchmark::State& state) {
    const Bytes plain = RandomBytes(static_cast<std::size_t>(state.range(0)), 3);
    const auto& m = Material();
    for (auto _ : state) benchmark::DoNotOptimize(DirectEvp(m.key, m.iv, plain, true));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void AesDecryptOurs(benchmark::State& state) {
    const Bytes sealed =
        citadel::crypto::AssetCipher::AESEncrypt(RandomBytes(static_cast<std::size_t>(state.range(0)), 3));
    for (auto _ : state) benchmark::DoNotOptimize(citadel::crypto::AssetCipher::AESDecrypt(sealed));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void AesDecryptBaseline(benchmark::State& state) {
    const Bytes sealed =
        citadel::crypto::AssetCipher::AESEncrypt(RandomBytes(static_cast<std::size_t>(state.range(0)), 3));
    const auto& m = Material();
    for (auto _ : state) benchmark::DoNotOptimize(DirectEvp(m.key, m.iv, sealed, false));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One file for the digest pair, in the page cache after the first pass.
class Md5File {
public:
    explicit Md5File(std::size_t size) : _bytes(RandomBytes(size, 4)) {
        _path = (std::filesystem::temp_directory_path() / ("citadel-md5-bench-" + std::to_string(size))).string();
        std::ofstream(_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(_bytes.data()), static_cast<std::streamsize>(_bytes.size()));
    }
    ~Md5File() { std::remove(_path.c_str()); }
    Md5File(const Md5File&) = delete;
    Md5File& operator=(const Md5File&) = delete;
    const std::string& path() const { return _path; }
    const Bytes& bytes() const { return _bytes; }

private:
    Bytes _bytes;
    std::string _path;
};

void Md5Ours(benchmark::State& state) {
    const Md5File file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(citadel::crypto::AssetCipher::GetMD5(file.path()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Md5Baseline(benchmark::State& state) {
    const Md5File file(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(file.bytes().data(), file.bytes().size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kMiB = 1 << 20;

BENCHMARK(XXTeaEncrypt)->Name("XXTeaEncrypt_1MiB/ours")->Arg(kMiB);
BENCHMARK(Memcpy)->Name("XXTeaEncrypt_1MiB/baseline")->Arg(kMiB);
BENCHMARK(XXTeaDecrypt)->Name("XXTeaDecrypt_1MiB/ours")->Arg(kMiB);
BENCHMARK(Memcpy)->Name("XXTeaDecrypt_1MiB/baseline")->Arg(kMiB);
BENCHMARK(AesEncryptOurs)->Name("AESEncrypt_64KiB/ours")->Arg(64 << 10);
BENCHMARK(AesEncryptBaseline)->Name("AESEncrypt_64KiB/baseline")->Arg(64 << 10);
BENCHMARK(AesEncryptOurs)->Name("AESEncrypt_4MiB/ours")->Arg(4 * kMiB);
BENCHMARK(AesEncryptBaseline)->Name("AESEncrypt_4MiB/baseline")->Arg(4 * kMiB);
BENCHMARK(AesDecryptOurs)->Name("AESDecrypt_64KiB/ours")->Arg(64 << 10);
BENCHMARK(AesDecryptBaseline)->Name("AESDecrypt_64KiB/baseline")->Arg(64 << 10);
BENCHMARK(AesDecryptOurs)->Name("AESDecrypt_4MiB/ours")->Arg(4 * kMiB);
BENCHMARK(AesDecryptBaseline)->Name("AESDecrypt_4MiB/baseline")->Arg(4 * kMiB);
BENCHMARK(Md5Ours)->Name("GetMD5_16MiB/ours")->Arg(16 * kMiB);
BENCHMARK(Md5Baseline)->Name("GetMD5_16MiB/baseline")->Arg(16 * kMiB);

// Prints the runs as usual, then "name: ours / baseline = ratio".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            // With repetitions the median stands for the pair; else the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration) continue;
            auto& slot = _times[name.substr(0, slash)][name.substr(slash + 1, name.find('/', slash + 1) - slash - 1)];
            if (median || slot == 0) slot = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::cout << "\nratio of times, ours / baseline (below 1 is faster):\n";
        for (const auto& [pair, times] : _times) {
            const auto ours = times.find("ours");
            const auto base = times.find("baseline");
            if (ours == times.end() || base == times.end() || base->second <= 0) continue;
            std::printf("  %-22s %.3f\n", pair.c_str(), ours->second / base->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> _times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
