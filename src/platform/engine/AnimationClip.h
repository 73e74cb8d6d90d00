// Animation clips: keyed curves of bone placement over time.
//
// A clip holds, per bone (named), up to three curves: local position,
// local rotation and local scale. Each curve is a list of keys sorted by
// time with one interpolation for the whole curve: Step holds a key's value
// until the next key, Linear blends positions and scales linearly and
// rotations by the shorter-arc spherical blend. Before the first key a
// curve holds its first value, after the last its last value.
//
// Clip time wraps by the clip's loop flag: a looping clip repeats with
// period `length` (time t and t + length sample alike, negative times
// wrap too); a clamped clip holds its end pose after `length` and its
// start pose before 0.
//
// Sampling takes a cursor per curve: frame after frame the time moves
// forward a little, so the key found last time, or the one after it, is
// nearly always the answer and no search is needed. A cursor is only a
// hint; any value gives the right result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

enum class KeyBlend : std::uint8_t { Step = 0, Linear = 1 };

template <class T>
struct Curve {
    std::vector<float> times;  // ascending
    std::vector<T> values;     // one per time
    KeyBlend blend = KeyBlend::Linear;

    bool empty() const { return times.empty(); }
    std::size_t size() const { return times.size(); }
};
using Vector3Curve = Curve<Vector3>;
using RotationCurve = Curve<Quaternion>;

// The key span holding `t`: the index of the last key at or before `t`
// (0 before the first key, size-1 at or after the last). `cursor` is the
// hint described above and is updated. Keys must be non-empty.
std::size_t FindKey(const std::vector<float>& times, float t, std::size_t& cursor);

Vector3 SampleCurve(const Vector3Curve& curve, float t, std::size_t& cursor);
Quaternion SampleCurve(const RotationCurve& curve, float t, std::size_t& cursor);

// One bone's local placement.
struct BonePose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
};

// The curves of one bone. A missing curve leaves that part of the pose as
// it was.
struct BoneTrack {
    std::string bone;
    Vector3Curve position;
    RotationCurve rotation;
    Vector3Curve scale;
};

// Per-track cursors of one sampler of a clip.
struct TrackCursors {
    std::size_t position = 0, rotation = 0, scale = 0;
};

class AnimationClip {
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : _name(std::move(name)) {}

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // Seconds; the last key's time unless set. Never negative.
    float length() const { return _length; }
    void SetLength(float seconds) { _length = seconds > 0.0f ? seconds : 0.0f; }
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }

    const std::vector<BoneTrack>& tracks() const { return _tracks; }
    // Adds a track; the length grows to its last key.
    void AddTrack(BoneTrack track);
    // The index of the track of `bone`, -1 when none.
    int FindTrack(std::string_view bone) const;

    // Clip time of `t` seconds of playing (see above).
    float WrapTime(float t) const;
    // Samples track `index` at clip time `t` (already wrapped) over `pose`.
    void SampleTrack(std::size_t index, float t, BonePose& pose, TrackCursors& cursors) const;

private:
    std::string _name;
    float _length = 0.0f;
    bool _loop = false;
    std::vector<BoneTrack> _tracks;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

}  // namespace citadel::engine
