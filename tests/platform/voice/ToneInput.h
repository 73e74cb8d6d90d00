// Makes a voice engine record a one-second sine from a WAV file instead of
// a microphone: the tone is written to `wavPath` and set as the input.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/voice/VoiceEngine.h"
#include "support/SoundFiles.h"

namespace citadel::testing {

inline void UseToneAsInput(voice::VoiceEngine& engine, const std::string& wavPath, int rate = 48000) {
    Tone tone;
    tone.seconds = 1.0;
    tone.rate = rate;
    EXPECT_TRUE(MakeTone(wavPath, tone));
    voice::RecordingSource source;
    source.kind = voice::RecordingSource::Kind::WavFile;
    source.wavPath = wavPath;
    engine.SetRecordingSource(source);
}

}  // namespace citadel::testing
