// Vector2, Vector3, Vector4 in single precision. The engine's axes are
// left-handed: +X right, +Y up, +Z forward.
#pragma once

#include <cmath>

#include "platform/engine/MathUtil.h"

namespace citadel::engine {

// A plain value type: arithmetic returns new vectors, and only the compound assignments change the
// object in place.
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float squaredMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(squaredMagnitude()); }
    // The unit vector, or zero for a vector too short to normalise.
    Vector2 normalized() const {
        const float m = magnitude();
        // The limit keeps a tiny length from being divided by, which would blow rounding noise up
        // into a direction. (3, 4) has length 5 and gives (0.6, 0.8).
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // Clamping keeps the result between a and b: t = 1.5 gives b, up to rounding.
        t = MathUtil::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    // There is no check for zero: dividing by it gives infinities or NaN in IEEE arithmetic, so
    // callers that may hold a zero divisor test it first.
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    // Equality within 1e-5 in distance, as the engine compares vectors.
    friend bool operator==(Vector2 a, Vector2 b) { return (a - b).squaredMagnitude() < 1e-10f; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    // z may be left out, so two numbers make a vector in the z = 0 plane.
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float squaredMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(squaredMagnitude()); }
    // The unit vector, or zero for a vector too short to normalise.
    Vector3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments sets the sign: right crossed with up gives (0, 0, 1), which is
    // forward, and up crossed with right gives back. Parallel vectors give zero, so a caller after
    // a direction must handle that case.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, unlike Dot, which sums the products into one number.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, MathUtil::Clamp01(t)); }
    // t outside 0..1 runs past the ends: from x = 0 to x = 10, t = 2 gives 20, where Lerp stops at
    // 10.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
        const Vector3 d(target.x - current.x, target.y - current.y, target.z - current.z);
        const float m = d.magnitude();
        // Returning target itself avoids overshoot and rounding, so a repeated move ends exactly
        // on it. The zero test also covers a negative maxDistance, where the division below would
        // otherwise be 0 / 0.
        if (m <= maxDistance || m == 0.0f) return target;
        // Steps along the unit direction: from the origin towards (3, 4, 0) by 2 gives (1.2, 1.6,
        // 0). A negative maxDistance moves away from the target.
        return {current.x + d.x / m * maxDistance, current.y + d.y / m * maxDistance,
                current.z + d.z / m * maxDistance};
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        const float sq = Dot(onNormal, onNormal);
        if (sq < MathUtil::Epsilon) return zero();
        // Dividing by the squared length means onNormal need not be a unit vector. (2, 3, 0) onto
        // (0, 2, 0) gives s = 6 / 4 = 1.5 and the result (0, 3, 0).
        const float s = Dot(v, onNormal) / sq;
        return {onNormal.x * s, onNormal.y * s, onNormal.z * s};
    }
    // The unsigned angle in degrees between two vectors; 0 when either is zero.
    static float Angle(Vector3 from, Vector3 to) {
        // One root of the product stands for both lengths, and neither vector has to be normalised
        // first.
        const float denom = std::sqrt(from.squaredMagnitude() * to.squaredMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the cosine of nearly parallel vectors just past 1, where acos returns
        // NaN; the clamp prevents that. Perpendicular vectors have cosine 0 and give 90.
        return std::acos(MathUtil::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * MathUtil::RadToDeg;
    }
    // Works per component, so the result may equal neither input: (1, 5, 0) and (3, 2, 0) give (1,
    // 2, 0). When one component is NaN, fmin picks the other number.
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    // Equality within 1e-5 in distance, as the engine compares vectors.
    friend bool operator==(Vector3 a, Vector3 b) { return (a - b).squaredMagnitude() < 1e-10f; }

    // Implicit, so a Vector3 passed where a Vector2 is expected silently loses z. There is no
    // conversion the other way.
    constexpr operator Vector2() const { return {x, y}; }
};

// Four components treated alike: w takes part in Dot, in lengths and in equality, so two vectors
// with the same x, y and z but different w are not equal.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Extends a Vector3 with a w of the caller's choosing; converting back drops it again.
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float squaredMagnitude() const { return Dot(*this, *this); }
    float magnitude() const { return std::sqrt(squaredMagnitude()); }

    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    friend constexpr Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
    friend bool operator==(Vector4 a, Vector4 b) { return (a - b).squaredMagnitude() < 1e-10f; }

    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3). Code that
    // needs a perspective divide must do it before converting.
    constexpr operator Vector3() const { return {x, y, z}; }
};

}  // namespace citadel::engine
