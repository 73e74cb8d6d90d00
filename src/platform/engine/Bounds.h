// Axis-aligned boxes in world or local space, as a centre and a full size.
// A box of zero size is still a box (a point).
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

struct Bounds {
    Vector3 center;
    Vector3 size;

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, max - min}; }
    // The smallest box around `count` points; a zero box at the origin for none.
    static Bounds Around(const Vector3* points, std::size_t count) {
        if (count == 0) return {};
        Vector3 lo = points[0], hi = points[0];
        for (std::size_t i = 1; i < count; ++i) {
            lo = Vector3::Min(lo, points[i]);
            hi = Vector3::Max(hi, points[i]);
        }
        return FromMinMax(lo, hi);
    }

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }

    void Encapsulate(Vector3 p) { *this = FromMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        *this = FromMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
    }
    bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& b) const {
        const Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
    }
    // The box around this box's eight corners after the affine matrix `m`.
    Bounds Transformed(const Matrix4x4& m) const {
        const Vector3 e = extents();
        const Vector3 ext(std::fabs(m.m00) * e.x + std::fabs(m.m01) * e.y + std::fabs(m.m02) * e.z,
                          std::fabs(m.m10) * e.x + std::fabs(m.m11) * e.y + std::fabs(m.m12) * e.z,
                          std::fabs(m.m20) * e.x + std::fabs(m.m21) * e.y + std::fabs(m.m22) * e.z);
        return {m.MultiplyPoint3x4(center), ext * 2.0f};
    }
};

}  // namespace citadel::engine
