// Line and trail renderers: strips drawn through points, kept as state.
//
// A LineRenderer holds the points it was given, in world space or (when
// useWorldSpace is off) in its object's own space. A TrailRenderer makes its
// points itself: while emitting, each frame after the updates it adds its
// object's world position when that lies at least minVertexDistance from
// the newest point, and drops points older than `time` seconds. Widths and
// colours run from the start of the strip to its end. Main thread only.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

// Widths and colours along a strip.
struct StripLook {
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();
};

class LineRenderer final : public Renderer {
public:
    static constexpr int kMaxPositions = 1 << 20;

    int positionCount() const { return static_cast<int>(_points.size()); }
    // New points are (0, 0, 0); a count below 0 or above kMaxPositions is
    // refused (ScriptError).
    void SetPositionCount(int count);
    // An index outside 0..positionCount-1 is refused (ScriptError).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    // Replaces every point; the count follows.
    void SetPositions(std::vector<Vector3> positions);
    const std::vector<Vector3>& positions() const { return _points; }

    bool useWorldSpace() const { return _useWorldSpace; }
    void SetUseWorldSpace(bool on) { _useWorldSpace = on; }
    // The last point joins the first.
    bool loop() const { return _loop; }
    void SetLoop(bool on) { _loop = on; }
    StripLook& look() { return _look; }
    const StripLook& look() const { return _look; }

    // A point in world space.
    Vector3 WorldPosition(int index) const;
    // The box around the world points (a point box at the object without
    // points).
    Bounds bounds() const override;

    std::shared_ptr<Component> CopyForClone() const override;

private:
    void CheckIndex(int index) const;

    std::vector<Vector3> _points;
    bool _useWorldSpace = true;
    bool _loop = false;
    StripLook _look;
};

class TrailRenderer final : public Renderer {
public:
    // Seconds a point lives; 5 until set (negative is taken as 0).
    float time() const { return _time; }
    void SetTime(float seconds);
    float minVertexDistance() const { return _minVertexDistance; }
    void SetMinVertexDistance(float distance) { _minVertexDistance = distance; }
    // Whether new points are added; on until set.
    bool emitting() const { return _emitting; }
    void SetEmitting(bool on) { _emitting = on; }
    StripLook& look() { return _look; }
    const StripLook& look() const { return _look; }

    int positionCount() const { return static_cast<int>(_points.size()); }
    // Oldest first; an index outside the points is refused (ScriptError).
    Vector3 GetPosition(int index) const;
    std::vector<Vector3> positions() const;
    // Drops every point.
    void Clear() { _points.clear(); }

    Bounds bounds() const override;
    std::shared_ptr<Component> CopyForClone() const override;

protected:
    void LateUpdate() override;

private:
    struct Point {
        Vector3 position;
        float born;
    };

    std::deque<Point> _points;
    float _time = 5.0f;
    float _minVertexDistance = 0.1f;
    bool _emitting = true;
    StripLook _look;
};

}  // namespace citadel::engine
