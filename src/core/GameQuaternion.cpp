/*
 * Converts between quaternions and 3x3 row-major matrices and blends them. MatrixToQuat's output
 * is unnormalised and may carry either sign. QuatToMatrix tolerates this by dividing by the
 * squared length, and QuatAlign settles the sign before LerpQuat blends.
 */
#include "core/GameQuaternion.h"

#include <cmath>

namespace cvn {

void QuatToMatrix(const Quaternion& q, float m[9])
{
    const float ww = q.w * q.w;
    const float xx = q.x * q.x;
    const float yy = q.y * q.y;
    const float zz = q.z * q.z;
    const float sum = ww + xx + yy + zz;
    // (2, 0, 0, 0) gives the same identity as (1, 0, 0, 0), and the zero quaternion avoids
    // dividing by zero.
    const float h = sum == 0.0f ? 0.0f : 1.0f / sum;
    m[0] = (ww + xx - yy - zz) * h;
    m[1] = 2.0f * (q.x * q.y - q.w * q.z) * h;
    m[2] = 2.0f * (q.w * q.y + q.x * q.z) * h;
    m[3] = 2.0f * (q.x * q.y + q.w * q.z) * h;
    m[4] = (ww - xx + yy - zz) * h;
    m[5] = 2.0f * (q.y * q.z - q.w * q.x) * h;
    m[6] = 2.0f * (q.x * q.z - q.w * q.y) * h;
    m[7] = 2.0f * (q.w * q.x + q.y * q.z) * h;
    m[8] = (ww - xx - yy + zz) * h;
}

void MatrixToQuat(const float m[9], Quaternion& q)
{
    // The diagonal signs choose which component to seed with 1 plus a signed diagonal sum, keeping
    // that seed away from zero.
    if (m[0] >= 0.0f) {
        if (m[4] + m[8] >= 0.0f) {
            q = {1.0f + m[0] + m[4] + m[8], m[7] - m[5], m[2] - m[6], m[3] - m[1]};
        } else {
            q = {m[7] - m[5], 1.0f + m[0] - m[4] - m[8], m[3] + m[1], m[2] + m[6]};
        }
    } else if (m[4] - m[8] >= 0.0f) {
        q = {m[2] - m[6], m[3] + m[1], 1.0f - m[0] + m[4] - m[8], m[7] + m[5]};
    } else {
        q = {m[3] - m[1], m[2] + m[6], m[7] + m[5], 1.0f - m[0] - m[4] + m[8]};
    }
}

void QuatAlign(const Quaternion& a, Quaternion& b)
{
    const float apart =
        std::fabs(a.w - b.w) + std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
    const float together =
        std::fabs(a.w + b.w) + std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z);
    // q and -q give the same matrix; for a = (1, 0, 0, 0) and b = (-1, 0, 0, 0), apart is 2 and
    // together is 0, so b flips.
    if (apart > together) {
        b = {-b.w, -b.x, -b.y, -b.z};
    }
}

void LerpQuat(const Quaternion& a, const Quaternion& b, float t0, float t1, float t,
              Quaternion& out)
{
    if (t1 == t0) {
        out = a;
        return;
    }
    const float span = t1 - t0;
    const float elapsed = t - t0;
    out = {LerpComponent(a.w, b.w, elapsed, span), LerpComponent(a.x, b.x, elapsed, span),
           LerpComponent(a.y, b.y, elapsed, span), LerpComponent(a.z, b.z, elapsed, span)};
}

} // namespace cvn
