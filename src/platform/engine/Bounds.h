// An axis-aligned box: its centre and half its size along each axis.
#pragma once

#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // Grows to take in `point` or `other`.
    void Encapsulate(Vector3 point) { *this = FromMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
    }
    // Edges included.
    bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
        return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
    }
    // The box around this box's eight corners moved by `m`.
    Bounds Transformed(const Matrix4x4& m) const {
        Bounds out{m.MultiplyPoint3x4(center), Vector3::zero()};
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner(i & 1 ? extents.x : -extents.x, i & 2 ? extents.y : -extents.y,
                                 i & 4 ? extents.z : -extents.z);
            out.Encapsulate(m.MultiplyPoint3x4(center + corner));
        }
        return out;
    }
};

}  // namespace citadel::engine
