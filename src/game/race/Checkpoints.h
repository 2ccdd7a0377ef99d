#pragma once
// Checkpoints, laps and the race route: the records that the checkpoint
// set-up fills at track load and race start, and that the race order, the
// respawn and the attract start read.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

inline constexpr int kMaxCheckpoints = 20;
inline constexpr int kRaceRouteEntries = 1500;
inline constexpr int kTimingRows = 8;
inline constexpr std::uint32_t kNoCheckpoints = 0xFFFFFFFF;

struct Checkpoint
{
    // The matched road section's position (render axes).
    Vec3 position;
    // Rows: across, up, along (the direction of travel).
    float frame[9];
    std::int32_t radius_sq;
    std::int16_t section;
    std::int16_t number;
    float bonus_first_ms;
    float bonus_later_ms;
};

struct CheckpointSet
{
    Checkpoint* records;
    std::uint16_t count;
    // +1 or -1 along the road-section order.
    std::int16_t direction;
};

struct TrackTiming
{
    float base_ms[kTimingRows];
    float time_ms[kTimingRows];
    std::int16_t loop_checkpoint;
    std::int16_t finish_checkpoint;
    std::int16_t prefinish_checkpoint;
    std::int16_t laps;
};

// The road sections of a lap in driving order, from two sections before the
// start to the second visit of the checkpoint after the loop checkpoint.
struct RaceRoute
{
    std::int16_t length;
    // Route entry of the k-th checkpoint reached along the route.
    std::int16_t checkpoint_entry[kMaxCheckpoints];
    // Cumulative route distance in feet.
    std::uint16_t distance[kRaceRouteEntries];
    std::int16_t section[kRaceRouteEntries];
    std::int16_t leader_point[kRaceRouteEntries];
};

extern std::uint32_t gCheckpointCount;
extern RaceRoute gRaceRoute;

// Snaps the track's checkpoints to its road sections (track load).
void InitCheckpoints();

// Zero checkpoints and an empty route (for tests and the game reset).
void ResetCheckpointState();

} // namespace cvn
