#pragma once
// Quaternion routines of the game: conversions to and from 3x3 row-major
// matrices, sign alignment and per-component interpolation. Quaternions are
// never normalised; the conversion to a matrix divides by the squared length.

#include "core/GameVector.h"

namespace cvn {

// All zeros for the zero quaternion.
void QuatToMatrix(const Quaternion& q, float m[9]);
// Unnormalised: the identity gives (4, 0, 0, 0).
void MatrixToQuat(const float m[9], Quaternion& q);
// b = -b when that brings it nearer to a (by the sum of absolute differences).
void QuatAlign(const Quaternion& a, Quaternion& b);
// Per component as LerpPoint; a when t1 = t0.
void LerpQuat(const Quaternion& a, const Quaternion& b, float t0, float t1, float t,
              Quaternion& out);

} // namespace cvn
