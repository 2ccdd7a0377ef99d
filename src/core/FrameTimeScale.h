#pragma once
// Per-frame animation steps are tuned for 30 frames per second; these scale a
// step by the mean frame time so an animation keeps its speed at any rate.

namespace cvn {

// x times (gSmoothedFrameMs / 33.333), n times over, in double precision;
// n = 0 gives x.
[[nodiscard]] double ScaleByFrameTime(double x, unsigned n);
// The same for a float, rounded to float at the end.
[[nodiscard]] float ScaleByFrameTimeF(float x, unsigned n);

} // namespace cvn
