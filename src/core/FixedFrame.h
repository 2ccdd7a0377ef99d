#pragma once
// An orientation kept twice: the float matrix that is integrated, and its
// 1.14 fixed-point copy (16384 = 1.0). Every update truncates the float
// matrix into the fixed one; every 250 updates the fixed matrix is rebuilt
// orthonormal from its first two rows and copied back into the float one, so
// the orientation never drifts without being normalised every step.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

inline constexpr std::int16_t kFrameRefreshInterval = 250;

struct FixedFrame
{
    std::int16_t fixed[9];
    // Updates left until the next re-orthonormalisation.
    std::int16_t refresh_count;
    float m[9];
};

// Identity in both parts, refresh_count 250.
void SetFrameIdentity(FixedFrame& frame);

// m turned by the rotation vector r (RotateMatrixSmall), truncated into the
// fixed part, and every 250 calls re-orthonormalised.
void RotateFrame(const Vec3& r, FixedFrame& frame);
void FrameFloatToFixed(FixedFrame& frame);
void FrameFixedToFloat(FixedFrame& frame);
void OrthonormaliseFixed(FixedFrame& frame);

// Each component truncate(float cross component x 2^-14).
void CrossFixed(const std::int16_t a[3], const std::int16_t b[3], std::int16_t out[3]);
// Scaled to length 16384, truncated; a zero vector stays zero.
void NormaliseFixed(std::int16_t v[3]);
// (a, b) scaled to length 16384 through RecipSqrt, truncated.
void NormaliseFixed2(std::int32_t& a, std::int32_t& b);

// Identity, then turned by the three 16-bit angles (x, y, z) as one rotation vector.
void FrameFromAngles(std::int32_t a, std::int32_t b, std::int32_t c, FixedFrame& frame);

// Turns every row of the fixed part about y by the 1.14 pair (cx, sz):
// m0' = m0 sz - m2 cx, m2' = m2 sz + m0 cx. The float part is not touched.
void RotateFixedAboutY(std::int32_t cx, std::int32_t sz, FixedFrame& frame);

// out[i] = sum over j of truncate(float(F[i][j] << 16) x v[j] / 1.074e9), with
// F the fixed part.
void RotateByFixedFrame(const std::int32_t v[3], std::int32_t out[3], const FixedFrame& frame);

} // namespace cvn
