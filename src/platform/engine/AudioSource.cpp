#include "platform/engine/AudioSource.h"

#include <cmath>

#include "platform/engine/MathUtil.h"

namespace citadel::engine {

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    _volume = MathUtil::Clamp01(volume);
}

std::shared_ptr<Component> AudioSource::CopyForClone() const {
    return CopyAs<AudioSource>([this](AudioSource& copy) { copy._volume = _volume; });
}

}  // namespace citadel::engine
