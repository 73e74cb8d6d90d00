/*
 * Draws a bent line between two transforms by sampling a quadratic Bézier curve into a line
 * renderer. Start draws once and records the ends and the curvature; Update compares the current
 * values with that record and redraws and records again only on a change. The geometry sits in
 * static functions that use no component state, while UpdateCurve joins them to the transforms and
 * reuses one point buffer.
 */
#include "effects/TrajectoryCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace citadel::effects {

using engine::Vector3;

namespace {

constexpr float kMovedSquaredDistance = 9.9999994e-11f;
constexpr float kUnitLength = 1e-5f;

// Very short vectors give zero instead of being divided by a length near zero, so coinciding ends
// yield no sideways push.
Vector3 UnitOrZero(Vector3 v) {
    const float length = v.magnitude();
    return length > kUnitLength ? v / length : Vector3::zero();
}

// A missing transform counts as not moved.
bool Moved(const engine::Transform* t, Vector3 recorded) {
    return t && (t->position() - recorded).squaredMagnitude() >= kMovedSquaredDistance;
}

}  // namespace

Vector3 ui_wuqidandao_001::CalculateControlPoint(Vector3 start, Vector3 end, float s) {
    const Vector3 d = UnitOrZero(end - start);
    // For ends (0, 0, 0) and (3, 4, 0), d is (0.6, 0.8, 0) and q is (-0.8, 0.6, 0). With s = 1 the
    // control point is the middle (1.5, 2, 0) plus q, so (0.7, 2.6, 0).
    const Vector3 q = UnitOrZero({d.x >= 0.0f ? -std::fabs(d.y) : std::fabs(d.y), std::fabs(d.x), 0.0f});
    return (start + end) / 2.0f + q * s;
}

// The curve meets p0 at t = 0 and p2 at t = 1 but only leans towards p1: at t = 0.5 the weights
// are 0.25, 0.5 and 0.25.
Vector3 ui_wuqidandao_001::QuadraticBezier(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

void ui_wuqidandao_001::CurvePoints(Vector3 p0, Vector3 p2, float curvature, int resolution,
                                    std::vector<Vector3>& out) {
    const int count = std::max(resolution, 1);
    out.resize(static_cast<std::size_t>(count));
    // A single point has to be handled apart, since the division by count - 1 below would be by
    // zero.
    if (count == 1) {
        out[0] = p0;
        return;
    }
    const Vector3 p1 = CalculateControlPoint(p0, p2, curvature);
    // Dividing by count - 1 puts the last point exactly on the end: 20 points use steps of 1/19.
    const float last = static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = QuadraticBezier(p0, p1, p2, i / last);
}

void ui_wuqidandao_001::Start() {
    _line = engine::Handle<engine::LineRenderer>(gameObject()->GetComponent<engine::LineRenderer>());
    UpdateCurve();
    RecordPositions();
}

void ui_wuqidandao_001::Update() {
    // A change of resolution alone is not noticed; it shows at the next redraw.
    if (PositionsChanged() || CurvatureChanged()) {
        UpdateCurve();
        RecordPositions();
    }
}

void ui_wuqidandao_001::UpdateCurve() {
    engine::LineRenderer* line = _line.Get();
    const engine::Transform* start = startPoint.Get();
    const engine::Transform* end = endPoint.Get();
    if (!line || !start || !end) return;
    CurvePoints(start->position(), end->position(), curvature, resolution, _points);
    line->SetPositions(_points);
}

void ui_wuqidandao_001::RecordPositions() {
    if (const engine::Transform* start = startPoint.Get()) lastStartPosition = start->position();
    if (const engine::Transform* end = endPoint.Get()) lastEndPosition = end->position();
    lastCurvature = curvature;
}

bool ui_wuqidandao_001::PositionsChanged() const {
    return Moved(startPoint.Get(), lastStartPosition) || Moved(endPoint.Get(), lastEndPosition);
}

bool ui_wuqidandao_001::CurvatureChanged() const {
    // The small floor matters when both curvatures are 0: the tolerance would otherwise be 0, the
    // strict comparison would fail, and the line would be redrawn every frame.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(curvature), std::fabs(lastCurvature)),
                                     8.0f * std::numeric_limits<float>::denorm_min());
    // Written as a negated "less than" so that a NaN curvature counts as changed.
    return !(std::fabs(curvature - lastCurvature) < tolerance);
}

void ui_wuqidandao_001::UpdatePoints(Vector3 newStart, Vector3 newEnd) {
    if (engine::Transform* start = startPoint.Get()) start->SetPosition(newStart);
    if (engine::Transform* end = endPoint.Get()) end->SetPosition(newEnd);
    // The new positions are not recorded here, so a following Update still sees the move and draws
    // again.
    UpdateCurve();
}

std::shared_ptr<engine::Component> ui_wuqidandao_001::CopyForClone() const {
    return CopyAs<ui_wuqidandao_001>([this](ui_wuqidandao_001& copy) {
        copy.startPoint = startPoint;
        copy.endPoint = endPoint;
        copy.curvature = curvature;
        copy.resolution = resolution;
    });
}

void ui_wuqidandao_001::RemapReferences(const engine::CloneMap& map) {
    startPoint = map.Map(startPoint);
    endPoint = map.Map(endPoint);
}

}  // namespace citadel::effects
