// Where a recording's sound comes from on a host without a microphone: a
// WAV file, or a phrase spoken by the espeak-ng synthesiser (run as a child
// process). Either way it arrives as 8 kHz mono samples, ready for AMR-NB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SoundClip.h"

namespace citadel::voice {

struct RecordingSource {
    enum class Kind { WavFile, Speech };
    Kind kind = Kind::Speech;
    std::string wavPath;                    // Kind::WavFile
    std::string phrase = "hello";           // Kind::Speech
    std::string speechVoice = "en-us+klatt2";
    int wordsPerMinute = 150;
};

// Reads a setting text: "wav:<path>" or "speech:<phrase>"; nullopt for
// anything else.
std::optional<RecordingSource> ParseRecordingSource(std::string_view setting);

// `clip` mixed to mono and resampled to 8 kHz 16-bit.
std::vector<std::int16_t> ToVoicePcm(const engine::SoundClip& clip);

// The sound of `source` at 8 kHz mono; nullopt with the reason in `error`
// when the file cannot be read or the synthesiser fails.
std::optional<std::vector<std::int16_t>> CaptureRecording(const RecordingSource& source, std::string* error = nullptr);

}  // namespace citadel::voice
