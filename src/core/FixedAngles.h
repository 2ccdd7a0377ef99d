#pragma once
// 16-bit angles (65536 = one turn) in 1.14 fixed point, the table-driven
// arctangent, and the integer and reciprocal square roots of the game.
//
// Kept from the arcade: the arctangent interpolates its 257-entry table in
// steps of 1/128 of an entry with truncating division, and IntSqrt goes through
// float, so IntSqrt(2^32 - 1) is 65536.

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr std::int32_t kFixedOne = 16384;

// truncate(sin or cos(int16(angle) x 2 pi / 65536) x 16384), in double.
std::int32_t FixedSin(std::int32_t angle);
std::int32_t FixedCos(std::int32_t angle);

// Entry i = round(atan(i / 256) x 32768 / pi): 0, 41, 81, ..., 8192.
const std::array<std::uint16_t, 257>& AtanTable();
// r in 0..32768 (8192 from 32768 on).
std::uint16_t AtanLookup(std::uint32_t r);
// First-octant angle of (a, b); 0 when both are 0.
std::uint16_t Atan2Octant(std::uint16_t a, std::uint16_t b);
// The 16-bit angle of the vector (x, y): (1, 0) is 0, (0, 1) 0x4000.
std::uint16_t Atan2Fixed16(std::int16_t x, std::int16_t y);

// truncate(float(sqrt(double(n)))).
std::int32_t IntSqrt(std::uint32_t n);
// 1 / sqrt(x) with |x| raised to 0.0001 when smaller (keeping its sign).
float RecipSqrt(float x);

} // namespace cvn
