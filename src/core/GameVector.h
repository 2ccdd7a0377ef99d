#pragma once
// The game's small value types: a float 3-vector and an unnormalised
// quaternion (w, x, y, z), plus the 16-bit angle unit (65536 = one turn).
// Plain records shared by the race, the scene and the front end.

namespace cvn {

struct Vec3
{
    float x;
    float y;
    float z;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 operator*(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Not kept normalised: every reader divides by the squared length.
struct Quaternion
{
    float w;
    float x;
    float y;
    float z;
};

// Radians per unit of a 16-bit angle (2 pi / 65536).
inline constexpr double kAngleUnitRadians = 9.587379924285257e-05;

} // namespace cvn
