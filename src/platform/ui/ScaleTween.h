// A scale tween: the object's local scale between `from` (factor 0) and
// `to` (factor 1) over `duration` seconds after `delay`, along `ease`.
// Once plays one way and stops; Loop restarts from the start endlessly;
// PingPong goes back and forth endlessly. PlayForward moves the factor
// from where it is towards 1, PlayReverse towards 0, each taking the share
// of the duration that is left; a play replaces the running one. The moves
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
    enum class Style { Once, Loop, PingPong };

    engine::Vector3 from = engine::Vector3::one();
    engine::Vector3 to = engine::Vector3::one();
    float duration = 1.0f;
    float delay = 0.0f;
    Style style = Style::Once;
    tween::Ease ease = tween::Ease::Linear;
    // Called when a one-way play ends.
    Callback<> onFinished;

    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Stops and sets the factor (and the scale) back to where a forward play
    // starts.
    void ResetToBeginning();
    // Stops where it is.
    void Stop();
    bool isPlaying() const;

    float tweenFactor() const { return _factor; }
    // Sets the factor (clamped to [0, 1]) and the scale with it.
    void SetTweenFactor(float factor);
    // Lerp(from, to, factor).
    engine::Vector3 value() const;

    std::shared_ptr<engine::Component> CopyForClone() const override;

protected:
    void OnDestroy() override { Stop(); }

private:
    float _factor = 0.0f;
    std::shared_ptr<tween::Tween> _tween;
};

}  // namespace citadel::uikit
