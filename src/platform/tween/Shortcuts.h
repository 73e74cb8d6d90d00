// Ways to start a tween. Each makes the tween, hands it to TweenManager (it
// plays from the next step) and returns it for further settings. Tweens on
// a transform or an audio source have it as their target: they are killed
// with it and found by TweenManager::Kill(target).
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/Vector.h"
#include "platform/tween/Tween.h"

namespace citadel::engine {
class AudioSource;
class Transform;
}  // namespace citadel::engine

namespace citadel::tween {

// A value read by `get` when the tween begins and moved to `end` through
// `set`. No target until SetTarget.
std::shared_ptr<Tween> To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
std::shared_ptr<Tween> To(std::function<engine::Vector3()> get, std::function<void(engine::Vector3)> set,
                          engine::Vector3 end, float duration);

// World / local position. With `snapping` every value set is rounded to
// whole units (halves to even).
std::shared_ptr<Tween> MoveTo(engine::Transform& target, engine::Vector3 end, float duration, bool snapping = false);
std::shared_ptr<Tween> LocalMoveTo(engine::Transform& target, engine::Vector3 end, float duration,
                                   bool snapping = false);
// The local y position alone.
std::shared_ptr<Tween> LocalMoveYTo(engine::Transform& target, float end, float duration, bool snapping = false);
// Uniform local scale (end, end, end).
std::shared_ptr<Tween> ScaleTo(engine::Transform& target, float end, float duration);
// World rotation to the Euler angles `end` (degrees), each angle turning the
// shorter way round.
std::shared_ptr<Tween> RotateTo(engine::Transform& target, engine::Vector3 end, float duration);
// To the world position `end` in `numJumps` hops (at least one) rising
// `jumpPower` above the straight line; the ease warps the whole run.
std::shared_ptr<Tween> JumpTo(engine::Transform& target, engine::Vector3 end, float jumpPower, int numJumps,
                              float duration, bool snapping = false);
// The audio source's volume.
std::shared_ptr<Tween> VolumeTo(engine::AudioSource& target, float end, float duration);

}  // namespace citadel::tween
