#pragma once
// Checkpoints, laps and the race route: the records that the checkpoint
// set-up fills at track load and race start, and that the race order, the
// respawn and the attract start read.

#include "core/GameVector.h"
#include "game/race/records/CarState.h"

#include <cstdint>
#include <vector>

namespace cvn {

// Directions of travel through a track's checkpoints.
inline constexpr std::int16_t kForward = 1;
inline constexpr std::int16_t kBackward = -1;

inline constexpr int kMaxCheckpoints = 20;
inline constexpr int kRaceRouteEntries = 1500;
inline constexpr int kTimingRows = 8;
inline constexpr std::uint32_t kNoCheckpoints = 0xFFFFFFFF;
// A checkpoint whose squared distance (feet) to every road section is at
// least this snaps to the range's first section.
inline constexpr float kCheckpointSnapReachSq = 9999999.0f;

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
    // kForward or kBackward along the road-section order.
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

inline constexpr int kCheckpointTracks = 8;

extern std::uint32_t gCheckpointCount;
extern RaceRoute gRaceRoute;
// Per track its checkpoint records, their count and the direction of travel
// along the road sections.
extern Checkpoint gCheckpointRecords[kCheckpointTracks][kMaxCheckpoints];
extern CheckpointSet gCheckpointSet[kCheckpointTracks];
extern TrackTiming gTrackTiming[kCheckpointTracks];
// The leading human's progress through the checkpoint bonuses: the laps and
// next checkpoint it has paid up to, what pickups paid ahead (taken off the
// next bonuses) and the total paid.
struct BonusLeader
{
    std::int16_t laps;
    std::int16_t next;
    std::uint32_t advance;
    std::uint32_t total;
};

extern BonusLeader gBonusLeader;
// What a whole race pays in bonuses, ms.
extern std::uint32_t gTimeBudget;
// The laps the HUD shows.
extern std::int16_t gHudLaps;
// Every human car has finished.
extern std::uint8_t gHumansFinished;
// The local car is between the last checkpoint and the finish on its last lap.
extern std::uint16_t gFinalStretch;

// Snaps the track's checkpoints to its road sections (track load).
void InitCheckpoints();
// Where the built-in table places track t's checkpoints (render axes, the
// unmirrored track), in table order; none for a track outside the table.
[[nodiscard]] std::vector<Vec3> BuiltInCheckpointPositions(int track);
// Race start: laps, the bonus budget and the race route.
void ResetLapState();
// Per race frame: the cars simulated here against their next checkpoints,
// progress and places, the lead announcement and the timer bonuses.
void DetectCheckpointCrossings();
// The car passes its next checkpoint.
void PassCheckpoint(CarState& car);
// Pays the timer bonus of every checkpoint a human reached first.
void AddCheckpointBonus();
// Mode 0 remembers value as the finish-flag checkpoint; mode 2 places the
// remembered flag once, else shows value as the laps left.
void ShowLapStatus(int mode, std::int32_t value);
// The lead announcement cleared and the checkpoint time stamped.
void ResetCheckpointTimer();

// i + 1 while below the checkpoint count, else the loop checkpoint.
[[nodiscard]] std::int16_t NextCheckpoint(std::int16_t i);
// Road sections before and after s in the direction dir (+1 or -1) over the
// loaded road's section range and its loop section; s is clamped into the
// range first; any other dir gives s.
[[nodiscard]] std::int16_t NextRoadSection(std::int16_t s, std::int16_t dir);
[[nodiscard]] std::int16_t PrevRoadSection(std::int16_t s, std::int16_t dir);

// The current track's checkpoint set, and its record k (k clamped to 0..19).
[[nodiscard]] const CheckpointSet& TrackCheckpoints();
[[nodiscard]] const Checkpoint& TrackCheckpoint(std::int32_t k);
[[nodiscard]] const TrackTiming& CurrentTrackTiming();

// Zero checkpoints and an empty route (for tests and the game reset).
void ResetCheckpointState();

} // namespace cvn
