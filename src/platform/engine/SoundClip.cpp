/*
 * Checks a clip's format once, at construction, so that the frame and length arithmetic can divide
 * by the channel count and rate.
 */
#include "platform/engine/SoundClip.h"

#include <stdexcept>

namespace citadel::engine {

SoundClip::SoundClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : _name(std::move(name)), _channels(channels), _frequency(frequency), _samples(std::move(samples)) {
    if (channels != 1 && channels != 2) throw std::invalid_argument("a sound has one or two channels");
    if (frequency < 1 || frequency > 384000) throw std::invalid_argument("sample rate out of range");
    // Relies on the channel check above, as zero channels would make this a division by zero.
    if (_samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("samples do not fill whole frames");
}

}  // namespace citadel::engine
