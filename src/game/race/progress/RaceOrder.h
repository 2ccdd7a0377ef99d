#pragma once
// Race order and progress: how far each car has come along the leader path,
// the places, and the pace of the field (human catch-up, drone rubber band).

#include <cstdint>

namespace cvn {

inline constexpr int kLeaderDistanceEntries = 2000;

// Per leader path point the horizontal distance (ft) from point 0, in 16
// bits; the entry after the last point holds 0x7FFF.
extern std::uint16_t gLeaderDistance[kLeaderDistanceEntries];
// Progress units of one lap.
extern float gLapLength;
// Trailing humans get a larger time step.
extern std::uint8_t gCatchUpEnabled;

// Cars in place order: all of them, the humans and the others.
struct CarsByPlace
{
    std::int16_t all[8];
    std::int16_t humans[8];
    std::int16_t others[8];
    std::int16_t all_count;
    std::int16_t human_count;
    std::int16_t other_count;
};

// Race set-up after the lap state and the drone paths: the leader distance
// table, the route's leader points and the lap length.
void InitRaceOrderPath();
// Per race frame after the publish step: catch-up and drone targets.
void UpdateRaceOrder();
// Per race frame: every racing car's progress along the leader path.
void UpdateRaceProgress();
// Places by progress for the cars that have not finished.
void SortPlaces();
[[nodiscard]] CarsByPlace ListCarsByPlace();
// Gives the drones (slots) their home paths from the enabled path list.
void AssignHomePaths(const std::int16_t* drones, std::int32_t count);
void ApplyCatchUp();
void ResetCatchUp();
void AssignDroneTargets();

// The first leader point from start on whose distance reaches distance; the
// last point when start or distance lies beyond the path (0 with no path).
[[nodiscard]] std::int32_t FindLeaderPoint(std::int32_t start, float distance);
// ya at x = a, yb at x = b, linear between, the nearer end's value outside;
// the mean of ya and yb when a and b (nearly) meet.
[[nodiscard]] float MapRangeClamped(float a, float b, float ya, float yb, float x);
// Frames of 30 per second in the smoothed frame time, times 10 (0 before the
// first frame has been timed).
[[nodiscard]] std::int32_t ScaledFrameSteps();

// Table cleared, catch-up on (for tests and the game reset).
void ResetRaceOrder();

} // namespace cvn
