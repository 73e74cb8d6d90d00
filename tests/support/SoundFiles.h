// Real sound files for tests, made by real tools at test time (sox for WAV
// and FLAC, oggenc for Ogg Vorbis), and what a written file holds: its
// samples, their level and their pitch.
#pragma once

#include <string>
#include <vector>

namespace citadel::testing {

// Whether `tool` runs here (tests skip, reported as skipped, when not).
bool HaveTool(const std::string& tool);

struct Tone {
    double frequency = 440;
    double amplitude = 0.5;  // peak, of full scale
    double seconds = 0.5;
    int rate = 48000;
    int channels = 1;
};

// Writes a sine `tone` to `path` ("x.wav" 16-bit PCM, "x.flac", or "x.ogg"
// through oggenc at high quality), its folder made when missing. False when
// a tool fails.
bool MakeTone(const std::string& path, const Tone& tone);

struct Recording {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved

    long frames() const { return channels ? static_cast<long>(samples.size()) / channels : 0; }
    // One channel's samples of frames [from, to).
    std::vector<float> Channel(int channel, long from = 0, long to = -1) const;
};

// The whole file through libsndfile; channels 0 when it cannot be read.
Recording ReadSound(const std::string& path);

double Rms(const std::vector<float>& samples);
double Peak(const std::vector<float>& samples);
// The pitch of a steady tone: rising zero crossings per second, with the
// crossings placed between samples.
double Frequency(const std::vector<float>& samples, int rate);

}  // namespace citadel::testing
