// The process's audio output: one mixer, synchronised with the frames.
//
// Started with a file, it mixes through the loopback device and appends
// each frame's samples to a WAV file: exactly frame time × sample rate
// sample frames per frame, the fraction carried to the next, so a
// deterministic run writes the same file every time and N frames of t
// seconds write N × t seconds of sound. Started without one, it mixes to
// the default playback device, or nowhere when the system has none. A log
// line says which.
//
// The mixing runs in a frame hook after LateUpdate, so what sources did
// during a frame is heard from that frame's first sample. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace citadel::audio {

class SoundMixer;

class AudioOutput {
public:
    enum class Target { None, Device, File };

    static constexpr int kFileSampleRate = 48000;

    // Starts the output, stopping one that runs. False, with the reason in
    // `error`, when the file cannot be made or the loopback device fails
    // (nothing runs then); a missing playback device is not a failure.
    static bool Start(const std::optional<std::string>& wavPath, std::string* error = nullptr);
    // Stops mixing and finishes the file. Nothing when none runs.
    static void Stop();

    static Target target();
    // Sample frames written to the file so far.
    static std::int64_t framesWritten();
    // The running mixer, nullptr when the output goes nowhere.
    static SoundMixer* mixer();
};

}  // namespace citadel::audio
