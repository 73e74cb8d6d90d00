// A decoded sound: interleaved float samples (-1..1) of one or two channels
// at a sample rate. Immutable once made, so sources and the mixer share it
// freely; the mixer uploads it once per clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace citadel::engine {

class SoundClip {
public:
    // Refuses (throws std::invalid_argument) channels other than 1 and 2, a
    // rate outside 1..384000 and a sample count that is not a whole number
    // of frames.
    SoundClip(std::string name, int channels, int frequency, std::vector<float> samples);

    const std::string& name() const { return _name; }
    int channels() const { return _channels; }
    // Sample frames per second.
    int frequency() const { return _frequency; }
    // Sample frames (one sample per channel each).
    std::int64_t frames() const { return static_cast<std::int64_t>(_samples.size()) / _channels; }
    // Seconds.
    double length() const { return static_cast<double>(frames()) / _frequency; }
    const std::vector<float>& samples() const { return _samples; }

private:
    std::string _name;
    int _channels;
    int _frequency;
    std::vector<float> _samples;
};

using SoundClipPtr = std::shared_ptr<const SoundClip>;

}  // namespace citadel::engine
