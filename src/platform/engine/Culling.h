// Tests of boxes and spheres against the six planes of a view volume, and
// visibility groups: many registered shapes tested together, with a
// notification for each shape whose visibility changed.
//
// The box test takes, per plane, the box corner farthest along the plane's
// normal (centre plus the extents weighted by the normal's absolute
// components): when even that corner is behind the plane, the whole box is,
// and the box is outside. That is one dot product per plane instead of
// eight corner tests. Like every such test it is conservative: a box near
// a corner of the volume, outside it but not wholly behind any single
// plane, counts as touching.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Camera.h"

namespace citadel::engine {

using ViewPlanes = std::array<Plane, 6>;

enum class Overlap : std::uint8_t { Outside = 0, Touching = 1, Inside = 2 };

// Whether any part of `box` lies inside the planes (see above).
bool PlanesTouchBox(const ViewPlanes& planes, const Bounds& box);
// Outside, wholly inside, or touching (crossing a plane).
Overlap ClassifyBox(const ViewPlanes& planes, const Bounds& box);
bool PlanesTouchSphere(const ViewPlanes& planes, Vector3 center, float radius);

// Shapes registered by index, tested against a camera's planes on Update.
// A shape is a sphere or a box; a shape is visible when it touches the
// volume. After each Update, onChange is called for every shape whose
// visibility differs from the last Update (all shapes start invisible), in
// index order; a callback may change shapes or register more (they take
// part from the next Update).
class VisibilityGroup {
public:
    using Change = std::function<void(int index, bool visible)>;

    // Adds a shape; returns its index (indices are never reused).
    int AddSphere(Vector3 center, float radius);
    int AddBox(const Bounds& box);
    // Moves or resizes a shape; unknown indices are ignored.
    void SetSphere(int index, Vector3 center, float radius);
    void SetBox(int index, const Bounds& box);
    // A disabled shape is skipped by Update and keeps its last visibility.
    void SetEnabled(int index, bool enabled);
    int count() const { return static_cast<int>(_shapes.size()); }

    void SetOnChange(Change onChange) { _onChange = std::move(onChange); }

    // Tests every enabled shape against `planes` (a camera's FrustumPlanes).
    void Update(const ViewPlanes& planes);
    void Update(const Camera& camera) { Update(camera.FrustumPlanes()); }
    // The visibility found by the last Update; false for unknown indices.
    bool IsVisible(int index) const;

private:
    struct Shape {
        Bounds box;          // for a sphere: its centre, size unused
        float radius = -1;   // < 0: a box
        bool enabled = true;
        bool visible = false;
    };
    Shape* At(int index);

    std::vector<Shape> _shapes;
    std::vector<int> _changed;
    Change _onChange;
};

}  // namespace citadel::engine
