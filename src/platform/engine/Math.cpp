/*
 * Implements the engine's rotation, matrix and hex-color arithmetic. Quaternions are built from
 * angles, axes or directions, blended, and taken apart again into Euler angles, while the matrix
 * code turns them into transforms, builds projections, and multiplies or inverts the results.
 * Whole-matrix work mostly copies the sixteen named fields into a row-major array, where row r,
 * column c sits at r * 4 + c, and copies the outcome back. No state is shared between calls.
 * Degenerate input gets a fixed answer: identity for a zero-length direction or axis, the zero
 * matrix for a singular inverse, an empty optional for malformed hex text.
 */
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/engine/Color.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"

namespace citadel::engine {
namespace {

// Wraps an angle into [0, 360): 370 gives 10 and -30 gives 330. fmod keeps the sign of its input,
// hence the first correction.
float NormalizeDegrees(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder such as -1e-9 rounds to exactly 360 when 360 is added, so it has
    // to be brought back to 0 here.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Rotation matrix columns (right, up, forward) to a quaternion.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    // Expects orthogonal unit vectors. The branches compute the same quaternion, but each divides
    // by four times a different component, picking one that is large enough to keep the division
    // accurate.
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        // Here s is 4w. For the identity basis the trace is 3, so s = sqrt(4) * 2 = 4 and w = 0.25
        // * 4 = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // Here s is 4x. A half turn about X has the diagonal 1, -1, -1, so s = sqrt(4) * 2 = 4 and
        // x = 1, while w, which the first branch would divide by, is 0.
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

using Cells = std::array<float, 16>;  // row-major

Cells ToCells(const Matrix4x4& m) {
    return {m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13,
            m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33};
}

Matrix4x4 FromCells(const Cells& c) {
    Matrix4x4 m;
    m.m00 = c[0]; m.m01 = c[1]; m.m02 = c[2]; m.m03 = c[3];
    m.m10 = c[4]; m.m11 = c[5]; m.m12 = c[6]; m.m13 = c[7];
    m.m20 = c[8]; m.m21 = c[9]; m.m22 = c[10]; m.m23 = c[11];
    m.m30 = c[12]; m.m31 = c[13]; m.m32 = c[14]; m.m33 = c[15];
    return m;
}

// Cofactor expansion; returns the determinant and fills the adjugate.
float Adjugate(const Cells& m, Cells& inv) {
    // Each entry is a signed 3x3 minor, stored already transposed, so dividing by the determinant
    // is all that inverse() has left to do. The two arrays must be distinct, because every line
    // still reads the source cells.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of the source; the matching cofactors are the first column of
    // the adjugate, cells 0, 4, 8 and 12.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which TryParseHex() takes
// as a failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Quaternion ----

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // The order must stay Y * X * Z, since eulerAngles() takes a rotation apart on the assumption
    // R = Ry * Rx * Rz.
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n.squaredMagnitude() == 0.0f) return identity();
    // A quaternion stores the half angle: 90 degrees about (0, 1, 0) uses 45 and gives (0, 0.7071,
    // 0, 0.7071).
    const float half = angleDeg * MathUtil::DegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    const Vector3 f = forward.normalized();
    if (f.squaredMagnitude() == 0.0f) return identity();
    // The cross product drops the part of upwards that lies along f, so upwards only sets the roll
    // and need not be perpendicular. When the two are parallel nothing remains, and the shortest
    // turn onto f is used instead.
    const Vector3 r = Vector3::Cross(upwards, f).normalized();
    if (r.squaredMagnitude() == 0.0f) return FromToRotation(Vector3::forward(), f);
    // Already of unit length, as f and r are perpendicular unit vectors.
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    if (a.squaredMagnitude() == 0.0f || b.squaredMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    // For nearly opposite directions both the cross product and 1 + d approach zero and define no
    // axis. Any axis perpendicular to a then gives a valid half turn.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // The first candidate vanishes when a itself lies along right, so up supplies the axis in
        // that case.
        if (axis.squaredMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Adding 1 to the dot product halves the angle once normalized. From (1, 0, 0) to (0, 1, 0), c
    // is (0, 0, 1) and d is 0, so (0, 0, 1, 1) becomes (0, 0, 0.7071, 0.7071), a quarter turn
    // about Z.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = MathUtil::Clamp01(t);
    float cosTheta = Dot(a, b);
    // A quaternion and its negation are the same rotation; flipping b when the dot product is
    // negative makes the blend take the shorter arc.
    if (cosTheta < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // Close to 1, sin(theta) nears zero and the division below loses its accuracy, so nearly equal
    // rotations are blended linearly. The final normalization restores unit length.
    if (cosTheta > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(cosTheta);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb)
        .normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, and the cap at 1 keeps rounding from pushing
    // acos out of its domain into NaN.
    const float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
    // acos is very sensitive near 1, so rounding noise would show up as a visible angle. The
    // cutoff reports differences below about 0.16 degrees as 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * MathUtil::RadToDeg;
}

Quaternion Quaternion::normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to carry a direction; identity avoids dividing by almost zero.
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::eulerAngles() const {
    // For R = Ry * Rx * Rz: m12 = -sin(x), m02/m22 give y, m10/m11 give z.
    const float m02 = 2 * (x * z + w * y);
    // These matrix entries hold for a unit quaternion only; they are the same terms that Compose()
    // writes before scaling.
    const float m12 = 2 * (y * z - w * x);
    const float m22 = 1 - 2 * (x * x + y * y);
    const float m10 = 2 * (x * y + w * z);
    const float m11 = 1 - 2 * (x * x + z * z);
    const float m00 = 1 - 2 * (y * y + z * z);
    const float m20 = 2 * (x * z - w * y);
    // Rounding can leave the value slightly outside [-1, 1], where asin would return NaN.
    const float sx = MathUtil::Clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    ex = std::asin(sx);
    // The limit is reached about 0.8 degrees from straight up or down. Past it the arguments of
    // both atan2 calls shrink towards zero and the angles become noise.
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: Y and Z turn about the same axis; put it all in Y.
        ey = std::atan2(-m20, m00);
        // At x = 90 the matrix depends only on y - z, and at x = -90 only on y + z, so Y takes
        // that whole value and Z can be 0.
        ez = 0;
    }
    return {NormalizeDegrees(ex * MathUtil::RadToDeg), NormalizeDegrees(ey * MathUtil::RadToDeg),
            NormalizeDegrees(ez * MathUtil::RadToDeg)};
}

// ---- Matrix4x4 ----

Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 m;
    m.m00 = m.m11 = m.m22 = m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Compose(Vector3 p, Quaternion q, Vector3 s) {
    // Builds T * R * S directly: a point is scaled first, then rotated, then moved. The quaternion
    // must be of unit length, otherwise the rotation part is distorted.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 m;
    // Each scale factor multiplies a whole column, because a column is the image of one local
    // axis.
    m.m00 = (1 - 2 * (yy + zz)) * s.x;
    m.m10 = 2 * (xy + wz) * s.x;
    m.m20 = 2 * (xz - wy) * s.x;
    m.m01 = 2 * (xy - wz) * s.y;
    m.m11 = (1 - 2 * (xx + zz)) * s.y;
    m.m21 = 2 * (yz + wx) * s.y;
    m.m02 = 2 * (xz + wy) * s.z;
    m.m12 = 2 * (yz - wx) * s.z;
    m.m22 = (1 - 2 * (xx + yy)) * s.z;
    m.m03 = p.x;
    m.m13 = p.y;
    m.m23 = p.z;
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // Needs a nonzero aspect and distinct near and far distances, as they end up in divisors. A 90
    // degree field of view gives f = 1.
    const float f = 1.0f / std::tan(fovDeg * MathUtil::DegToRad * 0.5f);
    Matrix4x4 m;
    m.m00 = f / aspect;
    m.m11 = f;
    // Maps view z = -zNear to -1 and -zFar to 1 after the division by w. With near 1 and far 3,
    // m22 is -2 and m23 is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    m.m22 = (zFar + zNear) / (zNear - zFar);
    m.m23 = 2.0f * zFar * zNear / (zNear - zFar);
    // Puts -z into w, which makes distant points shrink; m33 must stay 0 for this.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m;
    // Scales and shifts each range onto [-1, 1]. For left 0 and right 10, m00 is 0.2 and m03 is
    // -1, so x = 0 gives -1 and x = 10 gives 1. Opposite planes must differ.
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::inverse() const {
    Cells adj{};
    const float det = Adjugate(ToCells(*this), adj);
    // Dividing by such a determinant would fill the matrix with infinities or NaN. A uniform scale
    // of 2 has determinant 8 and first adjugate cell 4, giving 0.5.
    if (det == 0.0f || !std::isfinite(det)) return zero();
    for (float& c : adj) c /= det;
    return FromCells(adj);
}

float Matrix4x4::determinant() const {
    Cells adj{};
    return Adjugate(ToCells(*this), adj);
}

Matrix4x4 Matrix4x4::transpose() const {
    const Cells c = ToCells(*this);
    Cells t{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) t[static_cast<std::size_t>(k * 4 + r)] = c[static_cast<std::size_t>(r * 4 + k)];
    return FromCells(t);
}

bool Matrix4x4::isIdentity() const { return *this == identity(); }

float Matrix4x4::Get(int row, int column) const {
    // Out-of-range indices read as 0, and Set() ignores them, so neither reaches past the array.
    // Row 1, column 2 is cell 6, which is m12.
    if (row < 0 || row > 3 || column < 0 || column > 3) return 0.0f;
    return ToCells(*this)[static_cast<std::size_t>(row * 4 + column)];
}

void Matrix4x4::Set(int row, int column, float value) {
    if (row < 0 || row > 3 || column < 0 || column > 3) return;
    Cells c = ToCells(*this);
    c[static_cast<std::size_t>(row * 4 + column)] = value;
    *this = FromCells(c);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 r = *this * Vector4(p, 1.0f);
    // A point with w = 0 has no finite image; it comes back as (0, 0, 0) instead of infinities.
    const float w = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * w, r.y * w, r.z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    // Equals MultiplyPoint() when the last row is 0, 0, 0, 1, as Compose() leaves it, and saves
    // the division. It is not suited to a Perspective() matrix.
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    // Leaves out the fourth column, so translation has no effect; scale still changes the length.
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // Applying the product to a vector applies b first, then a, so the order of the operands
    // matters.
    const Cells x = ToCells(a), y = ToCells(b);
    Cells r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            float s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += x[i * 4 + k] * y[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return FromCells(r);
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    const Cells x = ToCells(a), y = ToCells(b);
    // The tolerance is absolute, whatever the size of the cells: 1 and 1.000005 match. Equality is
    // therefore not transitive, and isIdentity() accepts small rounding errors too.
    for (std::size_t i = 0; i < 16; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-5f) return false;
    return true;
}

// ---- ColorUtility ----

std::optional<Color> ColorUtility::TryParseHex(std::string_view text) {
    // One leading '#' is optional. What follows must be 3 or 4 digits (one per channel) or 6 or 8
    // (two per channel).
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    std::array<int, 8> digits{};
    for (std::size_t i = 0; i < n; ++i) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    const bool shortForm = n <= 4;
    const std::size_t channels = shortForm ? n : n / 2;
    // Starting at 1 makes the color opaque when the text has no alpha digits.
    std::array<float, 4> v{1, 1, 1, 1};
    for (std::size_t c = 0; c < channels; ++c) {
        // Multiplying by 17 doubles a digit, as 8 * 17 = 136 = 0x88. So "#F80" gives the bytes
        // 255, 136 and 0, the same as "#FF8800".
        const int byte = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
        v[c] = static_cast<float>(byte) / 255.0f;
    }
    return Color(v[0], v[1], v[2], v[3]);
}

std::string ColorUtility::ToHexRGB(Color c) {
    // Alpha is left out and no '#' is written; TryParseHex() reads such text back as an opaque
    // color.
    const ColorBytes b(c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", b.r, b.g, b.b);
    return buf;
}

std::string ColorUtility::ToHexRGBA(Color c) {
    const ColorBytes b(c);
    char buf[10];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
    return buf;
}

}  // namespace citadel::engine
