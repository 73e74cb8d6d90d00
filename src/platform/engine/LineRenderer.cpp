/*
 * Stores the points of lines and trails and works out their world-space boxes. A line's points
 * come from its caller and are converted through the object's transform only when a world position
 * or the bounds are asked for. A trail's points come from LateUpdate, which removes expired ones
 * and then samples the object's position. Both use the same index check and box builder.
 */
#include "platform/engine/LineRenderer.h"

#include <string>

#include "platform/engine/ScriptError.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace citadel::engine {
namespace {

void CheckIndexIn(int index, int count) {
    if (index < 0 || index >= count)
        throw ScriptError("point index " + std::to_string(index) + " out of range (" + std::to_string(count) +
                          " points)");
}

template <class Points, class At>
Bounds BoundsOf(const Points& points, At at, Vector3 fallback) {
    if (points.empty()) return {fallback, Vector3::zero()};
    // Starting at the first point keeps the box from reaching to the origin when no point lies
    // there.
    Bounds b{at(points.front()), Vector3::zero()};
    for (const auto& p : points) b.Encapsulate(at(p));
    return b;
}

}  // namespace

void LineRenderer::SetPositionCount(int count) {
    if (count < 0 || count > kMaxPositions) throw ScriptError("bad point count " + std::to_string(count));
    // Points that remain keep their values: going from 5 to 3 drops the last two, and going back
    // to 5 appends two zero points.
    _points.resize(static_cast<std::size_t>(count), Vector3::zero());
}

void LineRenderer::CheckIndex(int index) const { CheckIndexIn(index, positionCount()); }

void LineRenderer::SetPosition(int index, Vector3 position) {
    CheckIndex(index);
    _points[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    CheckIndex(index);
    return _points[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(std::vector<Vector3> positions) {
    if (positions.size() > static_cast<std::size_t>(kMaxPositions)) throw ScriptError("too many points");
    _points = std::move(positions);
}

Vector3 LineRenderer::WorldPosition(int index) const {
    const Vector3 p = GetPosition(index);
    return _useWorldSpace ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
    if (_useWorldSpace) return BoundsOf(_points, [](Vector3 p) { return p; }, transform()->position());
    const Matrix4x4 m = transform()->localToWorldMatrix();
    return BoundsOf(_points, [&m](Vector3 p) { return m.MultiplyPoint3x4(p); }, transform()->position());
}

std::shared_ptr<Component> LineRenderer::CopyForClone() const {
    return CopyAs<LineRenderer>([this](LineRenderer& copy) {
        CopyRendererInto(copy);
        copy._points = _points;
        copy._useWorldSpace = _useWorldSpace;
        copy._loop = _loop;
        copy._look = _look;
    });
}

// The comparison is also false for NaN, so NaN becomes 0 as well.
void TrailRenderer::SetTime(float seconds) { _time = seconds > 0.0f ? seconds : 0.0f; }

Vector3 TrailRenderer::GetPosition(int index) const {
    CheckIndexIn(index, positionCount());
    return _points[static_cast<std::size_t>(index)].position;
}

std::vector<Vector3> TrailRenderer::positions() const {
    std::vector<Vector3> out;
    out.reserve(_points.size());
    for (const Point& p : _points) out.push_back(p.position);
    return out;
}

void TrailRenderer::LateUpdate() {
    // New points go to the back, so expiry works from the front and stops at the first point still
    // young enough. With _time at 5, a point born at 2 goes once now reaches 7. This runs before
    // the _emitting check, so a trail that stopped emitting still shrinks.
    const float now = Time::time();
    while (!_points.empty() && now - _points.front().born >= _time) _points.pop_front();
    if (!_emitting) return;
    const Vector3 here = transform()->position();
    // An empty trail takes a point at once, because back() needs an element to measure from.
    if (_points.empty() || Vector3::Distance(_points.back().position, here) >= _minVertexDistance)
        _points.push_back({here, now});
}

Bounds TrailRenderer::bounds() const {
    return BoundsOf(_points, [](const Point& p) { return p.position; }, transform()->position());
}

std::shared_ptr<Component> TrailRenderer::CopyForClone() const {
    // _points is left out, so a clone starts with an empty trail and grows its own.
    return CopyAs<TrailRenderer>([this](TrailRenderer& copy) {
        CopyRendererInto(copy);
        copy._time = _time;
        copy._minVertexDistance = _minVertexDistance;
        copy._emitting = _emitting;
        copy._look = _look;
    });
}

}  // namespace citadel::engine
