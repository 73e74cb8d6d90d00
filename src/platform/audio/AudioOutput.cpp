/*
 * Keeps at most one sound output for the whole program and drives it from the frame loop. Start
 * builds either a loopback mixer with a WAV file or a mixer on the playback device, and hooks
 * MixFrame in after the late update. With a file, a frame renders as many samples as its unscaled
 * time covers; with a device it only syncs the mixer. Stop unhooks, closes the file and logs its
 * length.
 */
#include "platform/audio/AudioOutput.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/SoundMixer.h"
#include "platform/audio/WavWriter.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/FrameDriver.h"
#include "platform/engine/Time.h"

namespace citadel::audio {
namespace {

struct Output {
    std::unique_ptr<SoundMixer> mixer;
    std::unique_ptr<WavWriter> file;
    engine::FrameDriver::HookId hook = 0;
    double pendingFrames = 0;  // the fraction of a sample frame not yet mixed
    std::vector<float> block;
    bool writeFailed = false;
};

std::unique_ptr<Output>& Current() {
    static std::unique_ptr<Output> output;
    return output;
}

void MixFrame(Output& out) {
    out.mixer->Sync();
    if (!out.file) return;
    // The part below one sample frame is carried over, so the file does not drift from the frame
    // clock. At 44100 Hz and 0.0125 s per frame, 551.25 are due: three calls render 551 and the
    // fourth 552.
    out.pendingFrames += static_cast<double>(engine::Time::unscaledDeltaTime()) * out.mixer->sampleRate();
    const double whole = std::floor(out.pendingFrames);
    out.pendingFrames -= whole;
    const auto frames = static_cast<std::size_t>(whole);
    if (frames == 0) return;
    out.block.resize(frames * SoundMixer::kChannels);
    out.mixer->Render(out.block.data(), frames);
    if (!out.file->Write(out.block.data(), frames) && !out.writeFailed) {
        out.writeFailed = true;
        engine::EngineLog::LogError("audio: \"" + out.file->path() + "\" refuses more samples");
    }
}

}  // namespace

bool AudioOutput::Start(const std::optional<std::string>& wavPath, std::string* error) {
    // The old output goes first, even if the new one then fails to open; after a false return
    // there is no output.
    Stop();
    auto out = std::make_unique<Output>();
    if (wavPath) {
        out->mixer = SoundMixer::OpenLoopback(kFileSampleRate, error);
        if (!out->mixer) return false;
        out->file = WavWriter::Create(*wavPath, SoundMixer::kChannels, kFileSampleRate, error);
        if (!out->file) return false;
        engine::EngineLog::Log("audio: mixing into \"" + *wavPath + "\" through the loopback device, " +
                               std::to_string(kFileSampleRate) + " Hz stereo, frame-synchronous");
    } else {
        // A missing playback device is not a failure: Start returns true with a null mixer and no
        // hook, and target() gives None.
        std::string why;
        out->mixer = SoundMixer::OpenDefaultDevice(&why);
        if (out->mixer)
            engine::EngineLog::Log("audio: mixing to the playback device \"" + out->mixer->deviceName() + "\"");
        else
            engine::EngineLog::Log("audio: " + why + ", the mix goes nowhere");
    }
    if (out->mixer) {
        // The hook keeps a bare pointer. Moving the unique_ptr leaves the Output where it is, and
        // Stop removes the hook before the Output is destroyed.
        Output* raw = out.get();
        out->hook = engine::FrameDriver::AddFrameHook([raw] { MixFrame(*raw); }, engine::FramePhase::AfterLateUpdate);
    }
    Current() = std::move(out);
    return true;
}

void AudioOutput::Stop() {
    std::unique_ptr<Output> out = std::move(Current());
    if (!out) return;
    if (out->hook) engine::FrameDriver::RemoveFrameHook(out->hook);
    if (out->file) {
        const std::int64_t frames = out->file->framesWritten();
        out->file->Close();
        engine::EngineLog::Log(fmt::format("audio: wrote {} sample frames ({:.3f} s) to \"{}\"", frames,
                                           static_cast<double>(frames) / kFileSampleRate, out->file->path()));
    }
}

AudioOutput::Target AudioOutput::target() {
    const auto& out = Current();
    if (!out || !out->mixer) return Target::None;
    return out->file ? Target::File : Target::Device;
}

std::int64_t AudioOutput::framesWritten() {
    const auto& out = Current();
    return out && out->file ? out->file->framesWritten() : 0;
}

SoundMixer* AudioOutput::mixer() {
    const auto& out = Current();
    return out ? out->mixer.get() : nullptr;
}

}  // namespace citadel::audio
