#pragma once
// Race order and progress: how far each car has come along the leader path,
// the places, and the pace of the field (human catch-up, drone rubber band).

#include <cstdint>

namespace cvn {

inline constexpr int kLeaderDistanceEntries = 2000;

// Per leader path point the horizontal distance (ft) from point 0, in 16
// bits; the entry after the last point holds 0x7FFF.
extern std::uint16_t gLeaderDistance[kLeaderDistanceEntries];
// Trailing humans get a larger time step.
extern std::uint8_t gCatchUpEnabled;

// Race set-up: the leader distance table (and the route's leader points).
void InitRaceOrderPath();
// Per race frame after the publish step: catch-up and drone targets.
void UpdateRaceOrder();

// The first leader point from start on whose distance reaches distance; the
// last point when start or distance lies beyond the path (0 with no path).
[[nodiscard]] std::int32_t FindLeaderPoint(std::int32_t start, float distance);

// Table cleared, catch-up on (for tests and the game reset).
void ResetRaceOrder();

} // namespace cvn
