#include "platform/voice/AmrFile.h"

#include <array>
#include <memory>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace citadel::voice {
namespace {

// Bytes of each frame type after its table-of-contents byte: the eight
// speech rates, comfort noise (8), four reserved types and "no data" (15).
constexpr std::array<int, 16> kPayloadBytes = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

struct EncoderFree {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderFree {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

int FrameType(unsigned char toc) { return (toc >> 3) & 0x0f; }

// Calls `onFrame(frameStart, frameBytes)` for every frame; false on a fault.
template <typename OnFrame>
bool ForEachFrame(std::string_view file, OnFrame&& onFrame) {
    if (file.substr(0, kAmrHeader.size()) != kAmrHeader) return false;
    std::size_t at = kAmrHeader.size();
    while (at < file.size()) {
        int payload = kPayloadBytes[static_cast<std::size_t>(FrameType(static_cast<unsigned char>(file[at])))];
        if (payload < 0) return false;
        std::size_t frameBytes = 1 + static_cast<std::size_t>(payload);
        if (file.size() - at < frameBytes) return false;
        onFrame(file.data() + at, frameBytes);
        at += frameBytes;
    }
    return true;
}

}  // namespace

std::string EncodeAmr(const std::vector<std::int16_t>& pcm, AmrRate rate) {
    std::unique_ptr<void, EncoderFree> encoder(Encoder_Interface_init(0));
    std::string file(kAmrHeader);
    std::array<short, kSamplesPerFrame> frame{};
    std::array<unsigned char, 64> out{};
    for (std::size_t at = 0; at < pcm.size(); at += kSamplesPerFrame) {
        frame.fill(0);
        for (std::size_t i = 0; i < kSamplesPerFrame && at + i < pcm.size(); ++i) frame[i] = pcm[at + i];
        int bytes = Encoder_Interface_Encode(encoder.get(), static_cast<Mode>(rate), frame.data(), out.data(), 0);
        file.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(bytes > 0 ? bytes : 0));
    }
    return file;
}

std::optional<std::vector<std::int16_t>> DecodeAmr(std::string_view file) {
    std::unique_ptr<void, DecoderFree> decoder(Decoder_Interface_init());
    std::vector<std::int16_t> pcm;
    std::array<short, kSamplesPerFrame> frame{};
    // The decoder reads a whole payload of the largest mode; frames are
    // copied into a buffer of that size so it never reads past the file.
    std::array<unsigned char, 64> in{};
    bool whole = ForEachFrame(file, [&](const char* start, std::size_t bytes) {
        in.fill(0);
        std::copy(start, start + bytes, reinterpret_cast<char*>(in.data()));
        Decoder_Interface_Decode(decoder.get(), in.data(), frame.data(), 0);
        pcm.insert(pcm.end(), frame.begin(), frame.end());
    });
    if (!whole) return std::nullopt;
    return pcm;
}

std::optional<double> AmrSeconds(std::string_view file) {
    std::size_t frames = 0;
    if (!ForEachFrame(file, [&](const char*, std::size_t) { ++frames; })) return std::nullopt;
    return static_cast<double>(frames) * kSamplesPerFrame / kVoiceRate;
}

}  // namespace citadel::voice
