// An audio source as state: what the framework sets and reads of a playing
// sound. A headless run plays nothing; the values are kept for the code
// that fades and switches sounds.
#pragma once

#include "platform/engine/Component.h"

namespace citadel::engine {

class AudioSource final : public Component {
public:
    // Loudness from 0 to 1; 1 until set. Values outside are clamped, NaN is
    // refused (the volume is kept).
    float volume() const { return _volume; }
    void SetVolume(float volume);

    std::shared_ptr<Component> CopyForClone() const override;

private:
    float _volume = 1.0f;
};

}  // namespace citadel::engine
