#pragma once
// The computer cars ("drones") drive along the track's recorded paths; every
// car keeps a follower that tracks where it is on its path. Path 0, the leader
// path, is also the yardstick of race progress and of the recovery pace.

#include "core/GameVector.h"
#include "game/race/records/CarState.h"
#include "game/race/records/DroneRecords.h"

#include <cstddef>
#include <cstdint>

namespace cvn {

// Each car's follower on its path, by slot (the render copy is CarView::follower).
extern DroneFollower gDroneFollower[8];
// The numbers of the enabled paths in path order, and their count.
extern std::int16_t gEnabledPaths[kDronePathSlots];
extern std::int16_t gEnabledPathCount;

// Race set-up after dpath.rom was loaded: the enabled paths (mirrored on a
// mirrored track, once per load), the branch weights, home paths, followers.
void InitDronePaths();

// Branch weights read from DRONETEST/temp0.rom (blocks 0..2; 3..6 copy 1).
extern DronePathWeights gDronePathWeights;
extern DroneControl gDroneControl[8];

// Reads at most limit bytes of DRONETEST/name into dest; bytes past a short
// file stay as they were. A missing file raises std::ios_base::failure
// naming it.
void ReadDroneTestFile(const char* name, std::size_t limit, void* dest);
void LoadDronePathWeights();

// One drone step before the car's physics step: its accelerator, brake and
// steering from the path.
void DroneStep(CarState& car);
// The speed controller toward speed (ft/s): accelerator and brake word.
void DroneSpeedControl(CarState& car, float speed);
// Steering toward aim (forward, lateral, vertical in the car's frame); the
// aim's lateral is scaled in place.
void DroneSteer(CarState& car, Vec3& aim);
// A path's score at a branch for the car on follower f: path's point i,
// weights w0..w5, heading the car's unit horizontal heading or null.
[[nodiscard]] float BranchScore(const CarState& car, const DroneFollower& f, std::int16_t path,
                                std::int32_t i, const float w[kDroneWeights], const float* heading);
// Moves a published car's render follower along the leader path.
void UpdateRenderFollower(std::int16_t slot);
// Puts the car's follower on its path's point that matches leader point k
// (path 0 at k when its path has none); the render copy goes to k itself.
void ResetDroneFollower(CarState& car, std::int32_t leaderPoint);
// Sends the car's follower to the leader point of its checkpoint's route entry.
void SyncFollowerToCheckpoint(std::int16_t slot);

// Path stepping: the next point (loop_point after last_point) and the
// previous one (last_point before 0). The counting twins report a lap
// boundary; backwards at point 0 stays there on tracks 0 and 3.
[[nodiscard]] std::int32_t NextPathPoint(std::int32_t point, std::int16_t path);
[[nodiscard]] std::int32_t PrevPathPoint(std::int32_t point, std::int16_t path);
[[nodiscard]] std::int32_t NextPathPointCounting(std::int32_t point, std::int16_t path,
                                                 bool& wrapped);
[[nodiscard]] std::int32_t PrevPathPointCounting(std::int32_t point, std::int16_t path,
                                                 bool& wrapped);
// A path's class byte (0 with no paths loaded).
[[nodiscard]] std::int8_t DronePathClass(std::int16_t path);

// The leader path's point count (0 with no paths loaded).
[[nodiscard]] std::int32_t LeaderPointCount();
// A leader path point's driving speed (ft/s) and position (simulation axes);
// 0 outside the path or with no paths loaded.
[[nodiscard]] float LeaderPointSpeed(std::int32_t point);
[[nodiscard]] Vec3 LeaderPointPosition(std::int32_t point);

// Followers cleared (for tests and race set-up).
void ResetDroneDriving();

} // namespace cvn
