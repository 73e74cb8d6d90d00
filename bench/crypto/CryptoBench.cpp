// Ciphers and digests:
//   XXTEA framed encrypt / decrypt of 1 MiB, in MB/s (goal >= 300 MB/s)
//   AssetCipher AESEncrypt / Decrypt   beside a direct EVP AES-256-CBC call  (goal: within 10%)
//   AssetCipher GetMD5 of a file       beside EVP MD5 reading the same file, I/O included (goal: within 10%)
// A pair runs ours and the baseline alternately in one loop and reports
// the ratio of times, ours / baseline; every row prints its goal and
// whether this run met it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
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
#include "support/Goal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using citadel::bench::ReportGoal;

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

const Bytes kXXTeaKey = RandomBytes(16, 1);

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

// Seconds for one call of `work`.
template <class Work>
double Seconds(Work&& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Times `ours` and `baseline` alternately; reports both rates and the
// ratio of times against the goal "ours at most 10% slower".
template <class Ours, class Baseline>
void Pair(benchmark::State& state, std::size_t bytes, Ours&& ours, Baseline&& baseline) {
    double oursSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        oursSeconds += Seconds(ours);
        baselineSeconds += Seconds(baseline);
    }
    const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
    state.counters["ours_MB/s"] = total / oursSeconds / 1e6;
    state.counters["baseline_MB/s"] = total / baselineSeconds / 1e6;
    const double ratio = oursSeconds / baselineSeconds;
    state.counters["ratio"] = ratio;
    ReportGoal(state, "ours / baseline <= 1.10", ratio <= 1.10);
}

void BM_XXTea(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const bool encrypt = state.range(1) != 0;
    const Bytes plain = RandomBytes(size, 2);
    const Bytes sealed = *XXTea::Encrypt(plain, kXXTeaKey);
    if (XXTea::Decrypt(sealed, kXXTeaKey) != plain) state.SkipWithError("XXTEA did not round-trip");
    double seconds = 0;
    for (auto _ : state) {
        seconds += encrypt ? Seconds([&] { benchmark::DoNotOptimize(XXTea::Encrypt(plain, kXXTeaKey)); })
                           : Seconds([&] { benchmark::DoNotOptimize(XXTea::Decrypt(sealed, kXXTeaKey)); });
    }
    const double rate = static_cast<double>(size) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.counters["MB/s"] = rate;
    ReportGoal(state, ">= 300 MB/s", rate >= 300);
}
BENCHMARK(BM_XXTea)->ArgNames({"bytes", "encrypt"})->Args({1 << 20, 1})->Args({1 << 20, 0})->UseRealTime();

void BM_AES(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const bool encrypt = state.range(1) != 0;
    const Bytes plain = RandomBytes(size, 3);
    const Bytes sealed = citadel::crypto::AssetCipher::AESEncrypt(plain);
    const auto& m = Material();
    if (DirectEvp(m.key, m.iv, plain, true) != sealed) state.SkipWithError("ours and EVP differ");
    if (encrypt) {
        Pair(state, size, [&] { benchmark::DoNotOptimize(citadel::crypto::AssetCipher::AESEncrypt(plain)); },
             [&] { benchmark::DoNotOptimize(DirectEvp(m.key, m.iv, plain, true)); });
    } else {
        Pair(state, size, [&] { benchmark::DoNotOptimize(citadel::crypto::AssetCipher::AESDecrypt(sealed)); },
             [&] { benchmark::DoNotOptimize(DirectEvp(m.key, m.iv, sealed, false)); });
    }
}
BENCHMARK(BM_AES)
    ->ArgNames({"bytes", "encrypt"})
    ->Args({64 << 10, 1})
    ->Args({4 << 20, 1})
    ->Args({64 << 10, 0})
    ->Args({4 << 20, 0})
    ->UseRealTime();

// What a caller hashing a file with OpenSSL does: read it in 64 KiB pieces
// into one digest context.
std::string EvpMd5OfFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<unsigned char> piece(64 << 10);
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), f)) > 0;) EVP_DigestUpdate(ctx, piece.data(), n);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    std::fclose(f);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

void BM_MD5File(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Md5File file(size);
    const std::string ours = citadel::crypto::AssetCipher::GetMD5(file.path());
    const std::string theirs = EvpMd5OfFile(file.path());
    if (ours.size() != theirs.size() ||
        !std::equal(ours.begin(), ours.end(), theirs.begin(), [](char a, char b) { return std::tolower(a) == b; }))
        state.SkipWithError("the digests differ");
    Pair(state, size, [&] { benchmark::DoNotOptimize(citadel::crypto::AssetCipher::GetMD5(file.path())); },
         [&] { benchmark::DoNotOptimize(EvpMd5OfFile(file.path())); });
}
BENCHMARK(BM_MD5File)->Arg(16 << 20)->UseRealTime();

}  // namespace
