#pragma once
// The computer cars ("drones") drive along the track's recorded paths; every
// car keeps a follower that tracks where it is on its path. Path 0, the leader
// path, is also the yardstick of race progress and of the recovery pace.

#include "core/GameVector.h"
#include "game/race/CarState.h"
#include "game/race/DroneRecords.h"

#include <cstdint>

namespace cvn {

inline constexpr std::int16_t kLeaderPath = 0;

// Each car's follower on its path, by slot (the render copy is CarView::follower).
extern DroneFollower gDroneFollower[8];

// One drone step before the car's physics step: its accelerator, brake and
// steering from the path.
void DroneStep(CarState& car);
// Moves a published car's render follower along the leader path.
void UpdateRenderFollower(std::int16_t slot);
// Puts the car's follower on its path's point that matches leader point k
// (path 0 at k when its path has none); the render copy goes to k itself.
void ResetDroneFollower(CarState& car, std::int32_t leaderPoint);
// Sends the car's follower to the leader point of its checkpoint's route entry.
void SyncFollowerToCheckpoint(std::int16_t slot);

// The leader path's point count (0 with no paths loaded).
[[nodiscard]] std::int32_t LeaderPointCount();
// A leader path point's driving speed (ft/s) and position (simulation axes);
// 0 outside the path or with no paths loaded.
[[nodiscard]] float LeaderPointSpeed(std::int32_t point);
[[nodiscard]] Vec3 LeaderPointPosition(std::int32_t point);

// Followers cleared (for tests and race set-up).
void ResetDroneDriving();

} // namespace cvn
