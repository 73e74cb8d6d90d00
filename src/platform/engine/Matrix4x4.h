// A 4x4 matrix, single precision, applied to column vectors (M * v): a
// point p transforms as M.MultiplyPoint(p). mRC is row R, column C.
#pragma once

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

struct Matrix4x4 {
    float m00 = 0, m01 = 0, m02 = 0, m03 = 0;
    float m10 = 0, m11 = 0, m12 = 0, m13 = 0;
    float m20 = 0, m21 = 0, m22 = 0, m23 = 0;
    float m30 = 0, m31 = 0, m32 = 0, m33 = 0;

    static Matrix4x4 identity();
    static Matrix4x4 zero() { return {}; }
    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 Compose(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Translate(Vector3 v) { return Compose(v, Quaternion::identity(), Vector3::one()); }
    static Matrix4x4 Rotate(Quaternion q) { return Compose(Vector3::zero(), q, Vector3::one()); }
    static Matrix4x4 Scale(Vector3 s) { return Compose(Vector3::zero(), Quaternion::identity(), s); }
    // A perspective projection (vertical field of view in degrees) to the
    // clip space the engine renders in: x, y, z in [-1, 1] after division by
    // w, the camera looking down +Z in view space given as -Z (view matrices
    // flip Z, as a camera's worldToCameraMatrix does).
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    // The inverse; the zero matrix when the matrix is singular.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;

    float Get(int row, int column) const;
    void Set(int row, int column, float value);

    // Full projective transform (divides by w).
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform (ignores the last row).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Direction transform (no translation).
    Vector3 MultiplyVector(Vector3 v) const;
    Vector3 GetPosition() const { return {m03, m13, m23}; }

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v);
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
};

}  // namespace citadel::engine
