// The mixer: one OpenAL Soft device and context that mirrors every live
// AudioSource of the engine and places the listener.
//
// Two kinds of device:
//   - a loopback device, which mixes only when asked (Render) and hands the
//     samples back: headless runs write them to a file, frame by frame;
//   - the system's default playback device, which mixes on its own thread.
// Sync() runs once per frame on the main thread: sources get a voice (an
// OpenAL source) for their clip and one per one-shot; their volume, mute,
// loop, position and attenuation are copied over; voices of stopped or
// destroyed sources are given back. Clips are uploaded once and kept while a
// source holds them.
//
// Sources that are not spatial play unpanned: both output channels carry the
// clip's samples times the volume (a mono clip is uploaded as two equal
// channels for them). Spatial sources place mono clips against the
// listener, in the engine's left-handed axes (OpenAL Soft places no stereo
// clip).
//
// The listener follows the main camera (Camera::Main) unless one is set;
// without either it sits at the origin facing +z.
// Main thread only; one mixer is current at a time (each call makes its
// context current).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace citadel::audio {

class SoundMixer {
public:
    // Output channels of every mixer: stereo, interleaved left, right.
    static constexpr int kChannels = 2;

    // A loopback device mixing float stereo at `sampleRate`. nullptr, with the
    // reason in `error`, when OpenAL Soft cannot make one.
    static std::unique_ptr<SoundMixer> OpenLoopback(int sampleRate, std::string* error = nullptr);
    // The default playback device. nullptr when the system has none.
    static std::unique_ptr<SoundMixer> OpenDefaultDevice(std::string* error = nullptr);

    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // The device's name as OpenAL Soft reports it.
    const std::string& deviceName() const;
    int sampleRate() const;
    bool isLoopback() const;

    // Mirrors the sources and the listener (see above).
    void Sync();
    // Loopback only: mixes the next `frames` sample frames into `out`
    // (frames × kChannels floats). Does nothing on a playback device.
    void Render(float* out, std::size_t frames);

    // Hears through `listener` instead of the main camera; an empty handle
    // goes back to the main camera.
    void SetListener(engine::Handle<engine::Transform> listener);

    // OpenAL sources in use (clips and one-shots).
    std::size_t voiceCount() const;

    struct Impl;

private:
    explicit SoundMixer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace citadel::audio
