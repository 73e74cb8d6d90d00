/*
 * Tests boxes and spheres against view planes and tracks which registered shapes are visible. A
 * shape is rejected as soon as one plane has it wholly behind. VisibilityGroup::Update runs these
 * tests over its enabled shapes, records every change first and only then notifies, so callbacks
 * see a finished pass.
 */
#include "platform/engine/Culling.h"

#include <cmath>

namespace citadel::engine {
namespace {

// Half the box's thickness along the plane normal. Normal (0.6, 0.8, 0) with extents (1, 2, 3)
// gives 0.6 + 1.6 = 2.2.
float Reach(const Plane& plane, Vector3 extents) {
    return std::fabs(plane.normal.x) * extents.x + std::fabs(plane.normal.y) * extents.y +
           std::fabs(plane.normal.z) * extents.z;
}

}  // namespace

bool PlanesTouchBox(const ViewPlanes& planes, const Bounds& box) {
    const Vector3 e = box.extents();
    for (const Plane& plane : planes)
        if (plane.SignedDistance(box.center) + Reach(plane, e) < 0.0f) return false;
    return true;
}

Overlap ClassifyBox(const ViewPlanes& planes, const Bounds& box) {
    const Vector3 e = box.extents();
    Overlap result = Overlap::Inside;
    for (const Plane& plane : planes) {
        const float d = plane.SignedDistance(box.center);
        const float r = Reach(plane, e);
        if (d + r < 0.0f) return Overlap::Outside;
        // With d = 1 and r = 2 the box spans -1 to 3 and crosses the plane. The loop goes on,
        // since a later plane may still put the box outside.
        if (d - r < 0.0f) result = Overlap::Touching;
    }
    return result;
}

bool PlanesTouchSphere(const ViewPlanes& planes, Vector3 center, float radius) {
    for (const Plane& plane : planes)
        if (plane.SignedDistance(center) < -radius) return false;
    return true;
}

int VisibilityGroup::AddSphere(Vector3 center, float radius) {
    // A negative radius marks a box, so a sphere's radius is raised to at least 0; otherwise -2
    // would turn it into a box.
    _shapes.push_back(Shape{{center, Vector3::zero()}, std::fmax(radius, 0.0f), true, false});
    return count() - 1;
}

int VisibilityGroup::AddBox(const Bounds& box) {
    _shapes.push_back(Shape{box, -1.0f, true, false});
    return count() - 1;
}

VisibilityGroup::Shape* VisibilityGroup::At(int index) {
    return index >= 0 && index < count() ? &_shapes[static_cast<std::size_t>(index)] : nullptr;
}

void VisibilityGroup::SetSphere(int index, Vector3 center, float radius) {
    if (Shape* s = At(index)) {
        s->box = {center, Vector3::zero()};
        s->radius = std::fmax(radius, 0.0f);
    }
}

void VisibilityGroup::SetBox(int index, const Bounds& box) {
    if (Shape* s = At(index)) {
        s->box = box;
        s->radius = -1.0f;
    }
}

void VisibilityGroup::SetEnabled(int index, bool enabled) {
    if (Shape* s = At(index)) s->enabled = enabled;
}

bool VisibilityGroup::IsVisible(int index) const {
    return index >= 0 && index < count() && _shapes[static_cast<std::size_t>(index)].visible;
}

void VisibilityGroup::Update(const ViewPlanes& planes) {
    _changed.clear();
    for (std::size_t i = 0; i < _shapes.size(); ++i) {
        Shape& s = _shapes[i];
        if (!s.enabled) continue;
        const bool visible = s.radius < 0.0f ? PlanesTouchBox(planes, s.box)
                                             : PlanesTouchSphere(planes, s.box.center, s.radius);
        if (visible == s.visible) continue;
        s.visible = visible;
        _changed.push_back(static_cast<int>(i));
    }
    // Visibility is already updated by now, so a callback installed later hears only of later
    // changes.
    if (!_onChange) return;
    const Change onChange = _onChange;  // a callback may replace it
    // Iterates over a copy because a callback that calls Update again would clear and refill
    // _changed during the loop.
    const std::vector<int> changed = _changed;
    for (int index : changed) onChange(index, IsVisible(index));
}

}  // namespace citadel::engine
