#pragma once
// Simulation axes (x forward, y right, z down) and render axes (x = sim y,
// y = -sim z, z = sim x), for points and for 3x3 row-major matrices.

#include "core/GameVector.h"

namespace cvn {

inline Vec3 SimToRender(const Vec3& v)
{
    return {v.y, -v.z, v.x};
}

inline Vec3 RenderToSim(const Vec3& v)
{
    return {v.z, v.x, -v.y};
}

// Rows (m11, -m12, m10), (-m21, m22, -m20), (m01, -m02, m00).
inline void SimToRenderMatrix(const float m[9], float out[9])
{
    const float rows[9] = {m[4], -m[5], m[3], -m[7], m[8], -m[6], m[1], -m[2], m[0]};
    for (int i = 0; i < 9; ++i) {
        out[i] = rows[i];
    }
}

// The inverse: rows (o8, o6, -o7), (o2, o0, -o1), (-o5, -o3, o4).
inline void RenderToSimMatrix(const float o[9], float out[9])
{
    const float rows[9] = {o[8], o[6], -o[7], o[2], o[0], -o[1], -o[5], -o[3], o[4]};
    for (int i = 0; i < 9; ++i) {
        out[i] = rows[i];
    }
}

} // namespace cvn
