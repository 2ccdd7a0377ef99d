#pragma once
// The game's small value types: a 3-vector (float for the game; the track
// fixtures use the same operations in double) and an unnormalised quaternion
// (w, x, y, z), plus the 16-bit angle unit (65536 = one turn). Plain records
// shared by the race, the scene and the front end.

#include <type_traits>

namespace cvn {

template <typename T> struct BasicVec3
{
    T x;
    T y;
    T z;
};

using Vec3 = BasicVec3<float>;

template <typename T> BasicVec3<T> operator+(const BasicVec3<T>& a, const BasicVec3<T>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

template <typename T> BasicVec3<T> operator-(const BasicVec3<T>& a, const BasicVec3<T>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

template <typename T> BasicVec3<T> operator*(const BasicVec3<T>& a, std::type_identity_t<T> s)
{
    return {a.x * s, a.y * s, a.z * s};
}

template <typename T> T Dot(const BasicVec3<T>& a, const BasicVec3<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <typename T> BasicVec3<T> Cross(const BasicVec3<T>& a, const BasicVec3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a + (b - a) (t - t0) / (t1 - t0) for one component, t1 != t0.
inline float LerpComponent(float a, float b, float elapsed, float span)
{
    return a + (b - a) * elapsed / span;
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
inline constexpr float kPi = 3.14159265358979f;
inline constexpr double kAngleUnitRadians = 9.587379924285257e-05;

} // namespace cvn
