#pragma once
// The game's float matrix routines. Matrices are 3x3 row-major (m0..m8),
// except the "3x4" forms whose rows hold a fourth element these routines
// leave alone (rows at m0, m4, m8).
//
// Kept from the arcade: the large-angle rotations skip angles within 0.001 rad,
// the small-angle rotation of a body skips only exact zeros, and EulerToMatrix
// zeroes near-zero angles in its argument.

#include "core/GameVector.h"

namespace cvn {

inline constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
inline constexpr float kIdentityMatrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Rotations of rows (about the matrix's own axes), skipped when |angle| <= 0.001.
void RotateMatrixY(float angle, float m[9]);
void RotateMatrixX(float angle, float m[9]);
void RotateMatrixZ(float angle, float m[9]);
// Y (only when y is not 0), then X, then Z.
void RotateMatrixYXZ(const Vec3& angles, float m[9]);

// The same on the rows of a 3x4 matrix: as Y on rows 0 and 2, as X on rows
// 1 and 2, as Z on rows 0 and 1.
void RotateMatrixRowsX(float angle, float m[12]);
void RotateMatrixRows2(float angle, float m[12]);
void RotateMatrixRowsZ(float angle, float m[12]);

// Columns 0 and 2 of every row turned by angle (threshold 0.001).
void RotateMatrixColumnsY(float angle, float m[9]);

// out = rows 0..2 of a matrix with four floats per row, times v.
void TransformVector(const Vec3& v, Vec3& out, const float m[12]);
// v . row 2.
float DotRow2(const Vec3& v, const float m[9]);
// out = m transposed times v.
void TransposeTransform(Vec3& out, const Vec3& v, const float m[9]);
// out = m times v.
Vec3 MultiplyMatrix(const float m[9], const Vec3& v);

// An angle within 1e-7 of 0 is first set to 0 in angles.
void EulerToMatrix(float m[9], Vec3& angles);

// Row 2 points along v (render axes, y up); rows 0 and 1 complete it.
void BasisFromDirection(const Vec3& v, float m[9]);

// Exact rotations of the columns by r.z, then -r.y, then r.x (radians), each
// skipped when its component is exactly 0: the body turned by the rotation
// vector r for one step.
void RotateMatrixSmall(const Vec3& r, float m[9]);

// a + (b - a) (t - t0) / (t1 - t0); a when t1 = t0.
void LerpPoint(const Vec3& a, const Vec3& b, float t0, float t1, float t, Vec3& out);

} // namespace cvn
