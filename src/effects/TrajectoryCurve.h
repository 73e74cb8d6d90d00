// ui_wuqidandao_001: a curved weapon trajectory between two points, drawn
// as a line of `resolution` points on a quadratic Bézier curve whose control
// point is pushed `curvature` sideways from the middle of the ends.
//
// The control point follows the content's formula exactly: the push
// direction is (-|d.y| when d.x >= 0, else |d.y|; |d.x|; 0) for the unit
// direction d between the ends, normalised. It always points up (non-
// negative y) and ignores the ends' z difference, so for ends that rise or
// fall it is perpendicular to the line only in the x-y plane, and for a
// descending pair it leans back the same way as for the rising pair the
// content was authored against.
//
// The curve is redrawn when an end moves (squared distance at least
// 9.9999994e-11) or the curvature changes (relative 1e-6). A resolution
// of 1 (or less) draws one point, at the start. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/LineRenderer.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector.h"

namespace citadel::effects {

class ui_wuqidandao_001 final : public engine::Component {
public:
    engine::Handle<engine::Transform> startPoint;
    engine::Handle<engine::Transform> endPoint;
    float curvature = 1.0f;
    int resolution = 20;
    engine::Vector3 lastStartPosition;
    engine::Vector3 lastEndPosition;
    float lastCurvature = 0.0f;

    engine::LineRenderer* lineRenderer() const { return _line.Get(); }

    void UpdateCurve();
    void RecordPositions();
    bool PositionsChanged() const;
    bool CurvatureChanged() const;
    // Moves both ends and draws at once.
    void UpdatePoints(engine::Vector3 newStart, engine::Vector3 newEnd);

    static engine::Vector3 CalculateControlPoint(engine::Vector3 start, engine::Vector3 end, float s);
    static engine::Vector3 QuadraticBezier(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, float t);
    // The `resolution` points of the curve into `out` (resized).
    static void CurvePoints(engine::Vector3 p0, engine::Vector3 p2, float curvature, int resolution,
                            std::vector<engine::Vector3>& out);

    std::shared_ptr<engine::Component> CopyForClone() const override;
    void RemapReferences(const engine::CloneMap& map) override;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Handle<engine::LineRenderer> _line;
    std::vector<engine::Vector3> _points;
};

}  // namespace citadel::effects
