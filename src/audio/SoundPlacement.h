#pragma once
// The arithmetic that places a positional sound around the listener: the
// attenuation over distance from the board's 65-point table, the pan angle
// (512 steps per turn) and the cosine behind the Doppler factor.
//
// Kept from the arcade: the distance is the board's octagonal estimate max +
// 0.375 min rather than the true length, and the cosine comes from a 129-entry
// quarter-wave table, so angles step in 1/512 of a turn.

#include <cstdint>

namespace cvn {

struct Attenuation
{
    float level = 0.0f;
    // The distance estimate; 0 beyond the table.
    float distance = 0.0f;
};

// Positions closer than one table step (in units of the sample's radius) are
// interpolated; past point 63, or with a scale that is not a number, silent.
[[nodiscard]] Attenuation DistanceAttenuation(float dx, float dz, float inverseRadius);

// cos(2 pi a / 512), a taken modulo 512.
[[nodiscard]] float CosineStep(int32_t angle);

// The angle of (dx, dz) in 512 steps, 0 straight ahead and 128 to the right;
// 0 when it is not a number.
[[nodiscard]] int32_t PanAngle(float dx, float dz);

// A sound position from its words: the high word's low 15 bits, sign
// extended, above the 7 low bits; world units with 7 fraction bits.
[[nodiscard]] float DecodeSoundPosition(uint16_t highWord, uint32_t lowBits);

// A non-negative float as an unsigned priority, truncated; 0 for NaN.
[[nodiscard]] uint32_t ToPriority(float value);

} // namespace cvn
