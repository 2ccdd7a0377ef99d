/*
 * Keeps an orientation in float and 1.14 fixed point side by side: RotateFrame turns the float
 * matrix, truncates it into the fixed one, and when the countdown runs out rebuilds the fixed rows
 * orthonormal by cross products and copies them back. Other routines build frames from angles,
 * turn the fixed part alone about y, or apply it to integer vectors.
 */
#include "core/FixedFrame.h"

#include "core/FixedAngles.h"
#include "core/GameMatrix.h"
#include "core/Saturate.h"

#include <cmath>

namespace cvn {
namespace {

constexpr float kFixedScale = 16384.0f;
constexpr double kFixedCrossScale = 1.0 / 16384.0;
constexpr double kRotateByFixedDivisor = 1.074e9;

} // namespace

void SetFrameIdentity(FixedFrame& frame)
{
    for (int i = 0; i < 9; ++i) {
        const bool diagonal = i % 4 == 0;
        frame.fixed[i] = diagonal ? static_cast<std::int16_t>(kFixedOne) : 0;
        frame.m[i] = diagonal ? 1.0f : 0.0f;
    }
    frame.refresh_count = kFrameRefreshInterval;
}

void RotateFrame(const Vec3& r, FixedFrame& frame)
{
    RotateMatrixSmall(r, frame.m);
    FrameFloatToFixed(frame);
    // From SetFrameIdentity's 250, calls 1 to 250 count down to 0 and the 251st
    // re-orthonormalises; only that path overwrites m, quantising it to steps of 2^-14.
    if (frame.refresh_count < 1) {
        frame.refresh_count = kFrameRefreshInterval;
        OrthonormaliseFixed(frame);
        FrameFixedToFloat(frame);
    } else {
        frame.refresh_count = static_cast<std::int16_t>(frame.refresh_count - 1);
    }
}

void FrameFloatToFixed(FixedFrame& frame)
{
    for (int i = 0; i < 9; ++i) {
        frame.fixed[i] = SaturateToInt16(kFixedScale * frame.m[i]);
    }
}

void FrameFixedToFloat(FixedFrame& frame)
{
    for (int i = 0; i < 9; ++i) {
        frame.m[i] = static_cast<float>(frame.fixed[i]) / kFixedScale;
    }
}

void OrthonormaliseFixed(FixedFrame& frame)
{
    std::int16_t* r0 = frame.fixed;
    std::int16_t* r1 = frame.fixed + 3;
    std::int16_t* r2 = frame.fixed + 6;
    std::int16_t n2[3];
    std::int16_t n1[3];
    std::int16_t n0[3];
    // n2 = r0 x r1 is the third axis, n1 = n2 x r0 lies in the first two rows' plane at right
    // angles to r0, and n0 = n1 x n2 points along r0; old row 2 is never read, and each result is
    // scaled back to 16384.
    CrossFixed(r0, r1, n2);
    CrossFixed(n2, r0, n1);
    CrossFixed(n1, n2, n0);
    NormaliseFixed(n0);
    NormaliseFixed(n1);
    NormaliseFixed(n2);
    for (int k = 0; k < 3; ++k) {
        r0[k] = n0[k];
        r1[k] = n1[k];
        r2[k] = n2[k];
    }
}

void CrossFixed(const std::int16_t a[3], const std::int16_t b[3], std::int16_t out[3])
{
    const auto component = [](std::int16_t p, std::int16_t q, std::int16_t r, std::int16_t s) {
        const float cross = static_cast<float>(p) * static_cast<float>(q) -
                            static_cast<float>(r) * static_cast<float>(s);
        // Two 1.14 factors make a 2.28 product; scaling by 2^-14 returns it to 1.14, after the
        // difference was formed in float.
        return SaturateToInt16(static_cast<double>(cross) * kFixedCrossScale);
    };
    out[0] = component(a[1], b[2], a[2], b[1]);
    out[1] = component(a[2], b[0], a[0], b[2]);
    out[2] = component(a[0], b[1], a[1], b[0]);
}

void NormaliseFixed(std::int16_t v[3])
{
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) {
        return;
    }
    const double scale = kFixedOne / length;
    v[0] = SaturateToInt16(x * scale);
    v[1] = SaturateToInt16(y * scale);
    v[2] = SaturateToInt16(z * scale);
}

void NormaliseFixed2(std::int32_t& a, std::int32_t& b)
{
    const auto fa = static_cast<float>(a);
    const auto fb = static_cast<float>(b);
    // RecipSqrt lifts a sum below 0.0001 to 0.0001, so (0, 0) stays (0, 0) instead of dividing by
    // zero.
    const float scale = RecipSqrt(fa * fa + fb * fb) * kFixedScale;
    a = SaturateToInt16(fa * scale);
    b = SaturateToInt16(fb * scale);
}

void FrameFromAngles(std::int32_t a, std::int32_t b, std::int32_t c, FixedFrame& frame)
{
    SetFrameIdentity(frame);
    // Each angle is a plain 32-bit count of units here, not wrapped to 16 bits as FixedSin does.
    const Vec3 r{static_cast<float>(a * kAngleUnitRadians),
                 static_cast<float>(b * kAngleUnitRadians),
                 static_cast<float>(c * kAngleUnitRadians)};
    RotateFrame(r, frame);
}

void RotateFixedAboutY(std::int32_t cx, std::int32_t sz, FixedFrame& frame)
{
    const float c = static_cast<float>(cx) / kFixedScale;
    const float s = static_cast<float>(sz) / kFixedScale;
    for (int row = 0; row < 3; ++row) {
        std::int16_t* m = frame.fixed + row * 3;
        const auto m0 = static_cast<float>(m[0]);
        const auto m2 = static_cast<float>(m[2]);
        // Both new values are computed from the saved m0 and m2, so the new m[0] does not feed the
        // new m[2].
        m[0] = SaturateToInt16(m0 * s - m2 * c);
        m[2] = SaturateToInt16(m2 * s + m0 * c);
    }
}

void RotateByFixedFrame(const std::int32_t v[3], std::int32_t out[3], const FixedFrame& frame)
{
    for (int i = 0; i < 3; ++i) {
        // Wrapping sum: the terms are truncated one by one, as the arcade did.
        std::uint32_t sum = 0;
        for (int j = 0; j < 3; ++j) {
            // Entry 16384 widens to 2^30; any int16 times 65536 still fits in int32.
            const std::int32_t widened = frame.fixed[i * 3 + j] * 65536;
            const double term =
                static_cast<float>(widened) * static_cast<float>(v[j]) / kRotateByFixedDivisor;
            // Each term is saturated on its own and the three are added as unsigned, so a total
            // past the int32 range wraps rather than clips.
            sum += static_cast<std::uint32_t>(SaturateToInt32(term));
        }
        out[i] = static_cast<std::int32_t>(sum);
    }
}

} // namespace cvn
