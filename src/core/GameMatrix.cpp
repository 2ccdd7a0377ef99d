/*
 * Implements the game's float matrix rotations, products and builders. The large-angle row and
 * column rotations share one pair helper that skips angles within 0.001 rad. The small-angle body
 * rotation uses a separate column helper with no threshold. EulerToMatrix and BasisFromDirection
 * build whole matrices.
 */
#include "core/GameMatrix.h"

#include <cmath>
#include <initializer_list>

namespace cvn {
namespace {

constexpr double kLargeAngleThreshold = 0.001;
constexpr float kEulerZeroThreshold = 1e-7f;
constexpr float kMinHorizontalLength = 0.1f;

// Elements first[k * step] and second[k * step], k = 0..2, are two rows or two
// columns: second' = c second + s first, first' = c first - s second.
void RotatePair(float* first, float* second, int step, float angle)
{
    // With step 1 the three elements are a row; with step 3, starting at m and m + 2, they are
    // columns 0 and 2. An angle of 0.0005 rad leaves the matrix untouched.
    if (std::fabs(static_cast<double>(angle)) <= kLargeAngleThreshold) {
        return;
    }
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
    for (int k = 0; k < 3; ++k) {
        const float a = first[k * step];
        const float b = second[k * step];
        second[k * step] = c * b + s * a;
        first[k * step] = c * a - s * b;
    }
}

// Columns a and b turned by angle: col_a' = c col_a + s col_b, col_b' = c col_b - s col_a.
void RotateColumnPair(float m[9], int a, int b, float angle)
{
    // No threshold here, so RotateMatrixSmall applies even tiny per-step angles.
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
    for (int row = 0; row < 3; ++row) {
        const float p = m[row * 3 + a];
        const float q = m[row * 3 + b];
        m[row * 3 + a] = c * p + s * q;
        m[row * 3 + b] = c * q - s * p;
    }
}

void SetRow(float m[9], int row, const Vec3& v)
{
    m[row * 3] = v.x;
    m[row * 3 + 1] = v.y;
    m[row * 3 + 2] = v.z;
}

Vec3 Row(const float m[9], int row)
{
    return {m[row * 3], m[row * 3 + 1], m[row * 3 + 2]};
}

} // namespace

void RotateMatrixY(float angle, float m[9])
{
    RotatePair(m, m + 6, 1, angle);
}

void RotateMatrixX(float angle, float m[9])
{
    RotatePair(m + 3, m + 6, 1, angle);
}

void RotateMatrixZ(float angle, float m[9])
{
    RotatePair(m, m + 3, 1, angle);
}

// Only y gets the exact-zero check; X and Z still skip angles within 0.001 inside RotatePair.
void RotateMatrixYXZ(const Vec3& angles, float m[9])
{
    if (angles.y != 0.0f) {
        RotateMatrixY(angles.y, m);
    }
    RotateMatrixX(angles.x, m);
    RotateMatrixZ(angles.z, m);
}

// Rows start at m0, m4 and m8; this pair is rows 0 and 2, and m3, m7 and m11 stay untouched
// because RotatePair covers three elements.
void RotateMatrixRowsX(float angle, float m[12])
{
    RotatePair(m, m + 8, 1, angle);
}

void RotateMatrixRows2(float angle, float m[12])
{
    RotatePair(m + 4, m + 8, 1, angle);
}

void RotateMatrixRowsZ(float angle, float m[12])
{
    RotatePair(m, m + 4, 1, angle);
}

void RotateMatrixColumnsY(float angle, float m[9])
{
    RotatePair(m, m + 2, 3, angle);
}

// Reads only the first three floats of each four-float row, so a fourth element such as a
// translation is not added.
void TransformVector(const Vec3& v, Vec3& out, const float m[12])
{
    out = {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
           m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

float DotRow2(const Vec3& v, const float m[9])
{
    return v.x * m[6] + v.y * m[7] + v.z * m[8];
}

void TransposeTransform(Vec3& out, const Vec3& v, const float m[9])
{
    out = {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
           m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

Vec3 MultiplyMatrix(const float m[9], const Vec3& v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Writes the cleaned angles back into the caller's vector. All-zero angles give the identity: cx =
// cy = cz = 1 leaves m0 = m4 = m8 = 1 and every other term 0.
void EulerToMatrix(float m[9], Vec3& angles)
{
    for (float* angle : {&angles.x, &angles.y, &angles.z}) {
        if (std::fabs(*angle) < kEulerZeroThreshold) {
            *angle = 0.0f;
        }
    }
    const auto cx = static_cast<float>(std::cos(static_cast<double>(angles.x)));
    const auto sx = static_cast<float>(std::sin(static_cast<double>(angles.x)));
    const auto cy = static_cast<float>(std::cos(static_cast<double>(angles.y)));
    const auto sy = static_cast<float>(std::sin(static_cast<double>(angles.y)));
    const auto cz = static_cast<float>(std::cos(static_cast<double>(angles.z)));
    const auto sz = static_cast<float>(std::sin(static_cast<double>(angles.z)));
    m[0] = cy * cz;
    m[1] = -sy * sx * cz - cx * sz;
    m[2] = -sy * cx * cz + sx * sz;
    m[3] = cy * sz;
    m[4] = cx * cz - sy * sx * sz;
    m[5] = -sy * cx * sz - cz * sx;
    m[6] = sy;
    m[7] = sx * cy;
    m[8] = cx * cy;
}

// Example: v = (0, 0, 2) gives forward (0, 0, 1), side (1, 0, 0), up (0, 1, 0) and row 0 = up x
// forward = (1, 0, 0), the identity.
void BasisFromDirection(const Vec3& v, float m[9])
{
    const float length = std::sqrt(Dot(v, v));
    // A zero direction would fill the matrix with NaN; it keeps row 2 upright instead.
    const Vec3 forward = length > 0.0f ? v * (1.0f / length) : Vec3{0.0f, 0.0f, 1.0f};
    // Measured on the unnormalised v, so a direction near vertical, or one shorter than 0.1 in x
    // and z, falls back to the x axis as side.
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    const Vec3 side = horizontal > kMinHorizontalLength
                          ? Vec3{v.z / horizontal, 0.0f, -v.x / horizontal}
                          : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 up = Cross(forward, side);
    SetRow(m, 2, forward);
    SetRow(m, 1, up);
    SetRow(m, 0, Cross(Row(m, 1), Row(m, 2)));
}

void RotateMatrixSmall(const Vec3& r, float m[9])
{
    if (r.z != 0.0f) {
        RotateColumnPair(m, 0, 1, r.z);
    }
    if (r.y != 0.0f) {
        RotateColumnPair(m, 0, 2, -r.y);
    }
    if (r.x != 0.0f) {
        RotateColumnPair(m, 1, 2, r.x);
    }
}

// Equal times return a, avoiding a division by zero; t outside t0..t1 is not clamped and
// extrapolates. With t0 = 0, t1 = 2 and t = 1 the result is the midpoint.
void LerpPoint(const Vec3& a, const Vec3& b, float t0, float t1, float t, Vec3& out)
{
    if (t1 == t0) {
        out = a;
        return;
    }
    const float span = t1 - t0;
    const float elapsed = t - t0;
    out = {LerpComponent(a.x, b.x, elapsed, span), LerpComponent(a.y, b.y, elapsed, span),
           LerpComponent(a.z, b.z, elapsed, span)};
}

} // namespace cvn
