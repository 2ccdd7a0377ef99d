#pragma once
// Skid marks: textured road quads laid by sliding wheels and faded by age.
// Each car wheel lays one segment at a time, a quad stretched from where the
// segment began to the wheel; a curve or a reversal starts a new quad. Quads
// come from a pool of 100 and fade out faster the fewer are free.
//
// Kept from the arcade: when every quad is taken the one farthest from the
// viewed car is reused, but the last quad of the fading list only when it
// is the only one fading.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

inline constexpr int kSkidQuadCount = 100;
inline constexpr int kSkidSegmentCount = 32;

// Lays, extends or ends the wheel's mark for this frame.
void UpdateSkidMark(std::int16_t slot, int wheel, bool skidding);
// Fades the finished marks by age; releases those faded out.
void FadeSkidMarks();
// Clears the skid segments and puts every skid quad back on the free list
// (removing the polygons still shown).
void ResetSkidMarks();

// The pool's lists, for tests and checks.
[[nodiscard]] int FreeSkidQuadCount();
[[nodiscard]] int FadingSkidQuadCount();
[[nodiscard]] int LayingSkidQuadCount();
// The polygon of the quad the wheel lays now, -1 none.
[[nodiscard]] std::int32_t SkidSegmentPolygon(std::int16_t slot, int wheel);
// The fading quads' polygons, from the head of the list.
[[nodiscard]] int FadingSkidPolygons(std::int32_t* out, int capacity);

} // namespace cvn
