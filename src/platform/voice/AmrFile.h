// Voice messages as ".amr" files: the storage format's "#!AMR\n" header,
// then one AMR-NB frame per 20 ms (160 samples at 8 kHz), each a table-of-
// contents byte naming its mode followed by the mode's fixed-size payload.
// Encoding and decoding go through opencore-amrnb; the PCM side is always
// 8 kHz mono 16-bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace citadel::voice {

inline constexpr int kVoiceRate = 8000;
inline constexpr int kSamplesPerFrame = 160;
inline constexpr std::string_view kAmrHeader = "#!AMR\n";

// The eight speech bit rates of AMR-NB, lowest first.
enum class AmrRate { R4_75 = 0, R5_15, R5_90, R6_70, R7_40, R7_95, R10_2, R12_2 };

// The whole ".amr" file for `pcm` (8 kHz mono); a last partial frame is
// padded with silence. Never fails.
std::string EncodeAmr(const std::vector<std::int16_t>& pcm, AmrRate rate = AmrRate::R12_2);

// The 8 kHz mono samples of an ".amr" file; nullopt when the header is
// missing, a frame names an unknown type or the data ends inside a frame.
std::optional<std::vector<std::int16_t>> DecodeAmr(std::string_view file);

// Length of an ".amr" file in seconds (frames x 20 ms), counted from its
// frame headers without decoding; nullopt on the same faults as DecodeAmr.
std::optional<double> AmrSeconds(std::string_view file);

}  // namespace citadel::voice
