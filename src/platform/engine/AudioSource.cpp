#include "platform/engine/AudioSource.h"

#include <cmath>

#include "platform/engine/MathUtil.h"

namespace citadel::engine {

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    _volume = MathUtil::Clamp01(volume);
}

}  // namespace citadel::engine
