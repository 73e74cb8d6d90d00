/*
 * Turns a clip time into a bone pose by finding the key span around that time and mixing its two
 * end values. SampleTrack runs up to three curves through the shared Sample template, which relies
 * on FindKey and the caller's cursors. WrapTime is a separate step that the caller applies first,
 * since SampleTrack takes its time as given.
 */
#include "platform/engine/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace citadel::engine {
namespace {

float SpanFraction(const std::vector<float>& times, std::size_t key, float t) {
    const float span = times[key + 1] - times[key];
    // Two keys at the same time would divide by zero; the earlier value is used instead. Otherwise
    // keys at 1 and 3 with t = 1.5 give 0.25.
    if (!(span > 0.0f)) return 0.0f;
    return std::clamp((t - times[key]) / span, 0.0f, 1.0f);
}

template <class T, class Mix>
T Sample(const Curve<T>& curve, float t, std::size_t& cursor, Mix mix) {
    const std::size_t key = FindKey(curve.times, t, cursor);
    // The last key has no successor to mix with, so it is returned as is.
    if (curve.blend == KeyBlend::Step || key + 1 >= curve.size()) return curve.values[key];
    return mix(curve.values[key], curve.values[key + 1], SpanFraction(curve.times, key, t));
}

}  // namespace

std::size_t FindKey(const std::vector<float>& times, float t, std::size_t& cursor) {
    const std::size_t n = times.size();
    // Written as a negated comparison so that a NaN time also lands on key 0.
    if (n <= 1 || !(t > times[0])) return cursor = 0;
    if (t >= times[n - 1]) return cursor = n - 1;
    // Here times[0] < t < times[n-1], so the answer is in [0, n-2].
    if (cursor < n - 1 && times[cursor] <= t) {
        if (t < times[cursor + 1]) return cursor;
        if (cursor + 2 < n && t < times[cursor + 2]) return ++cursor;
    }
    // The first key later than t, minus one, is the last key at or before it. With times 0, 1, 1,
    // 2 and t = 1 that is index 2, the later duplicate.
    const auto after = std::upper_bound(times.begin(), times.end(), t);
    return cursor = static_cast<std::size_t>(after - times.begin()) - 1;
}

Vector3 SampleCurve(const Vector3Curve& curve, float t, std::size_t& cursor) {
    return Sample(curve, t, cursor, [](Vector3 a, Vector3 b, float f) { return Vector3::LerpUnclamped(a, b, f); });
}

Quaternion SampleCurve(const RotationCurve& curve, float t, std::size_t& cursor) {
    return Sample(curve, t, cursor, &Quaternion::Slerp);
}

void AnimationClip::AddTrack(BoneTrack track) {
    for (const auto* times : {&track.position.times, &track.rotation.times, &track.scale.times})
        if (!times->empty()) _length = std::max(_length, times->back());
    _tracks.push_back(std::move(track));
}

int AnimationClip::FindTrack(std::string_view bone) const {
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].bone == bone) return static_cast<int>(i);
    return -1;
}

float AnimationClip::WrapTime(float t) const {
    if (!std::isfinite(t) || !(_length > 0.0f)) return 0.0f;
    if (!_loop) return std::clamp(t, 0.0f, _length);
    // fmod keeps the sign of t: with length 2, -0.5 stays -0.5 and is shifted to 1.5.
    float wrapped = std::fmod(t, _length);
    if (wrapped < 0.0f) wrapped += _length;
    return wrapped;
}

void AnimationClip::SampleTrack(std::size_t index, float t, BonePose& pose, TrackCursors& cursors) const {
    const BoneTrack& track = _tracks[index];
    if (!track.position.empty()) pose.position = SampleCurve(track.position, t, cursors.position);
    if (!track.rotation.empty()) pose.rotation = SampleCurve(track.rotation, t, cursors.rotation);
    if (!track.scale.empty()) pose.scale = SampleCurve(track.scale, t, cursors.scale);
}

}  // namespace citadel::engine
