// A scale tween: the object's local scale between `from` (progress 0) and
// `to` (progress 1) over `duration` seconds after `delay`, along `ease`.
// Once plays one way and stops; Repeat starts over endlessly; BackAndForth
// goes there and back endlessly. Play(true) moves the progress from where
// it is towards 1, Play(false) towards 0, each taking the share of the
// duration that is left; a play replaces the running one. The moves
// are the tween library's, with this component as their target, so they
// stop when it is destroyed. Main thread only.
#pragma once

#include <memory>

#include "platform/engine/Callback.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/tween/Ease.h"

namespace citadel::tween {
class Tween;
}

namespace citadel::uikit {

class ScaleTween final : public engine::Component {
public:
    enum class LoopMode { Once, Repeat, BackAndForth };

    engine::Vector3 from = engine::Vector3::one();
    engine::Vector3 to = engine::Vector3::one();
    float duration = 1.0f;
    float delay = 0.0f;
    LoopMode loopMode = LoopMode::Once;
    tween::Ease ease = tween::Ease::Linear;
    // Called when a one-way play ends.
    Callback<> onDone;

    void Play(bool forward);
    // Stops and sets the progress (and the scale) back to where a forward
    // play starts.
    void Rewind();
    // Stops where it is.
    void Stop();
    bool isPlaying() const;

    float progress() const { return _progress; }
    // Sets the progress (clamped to [0, 1]) and the scale with it.
    void SetProgress(float factor);
    // Lerp(from, to, progress).
    engine::Vector3 value() const;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnDestroy() override { Stop(); }

private:
    float _progress = 0.0f;
    std::shared_ptr<tween::Tween> _tween;
};

}  // namespace citadel::uikit
