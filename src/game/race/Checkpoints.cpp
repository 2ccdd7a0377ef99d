#include "game/race/Checkpoints.h"

#include "core/GameShared.h"
#include "game/race/RoadData.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr std::int16_t kForward = 1;
constexpr std::int16_t kBackward = -1;

std::int32_t TrackSlot()
{
    return std::clamp<std::int32_t>(gTrackIndex, 0, kCheckpointTracks - 1);
}

void PointSetsAtRecords()
{
    for (int track = 0; track < kCheckpointTracks; ++track) {
        gCheckpointSet[track] = {gCheckpointRecords[track], 0, kForward};
    }
}

} // namespace

std::uint32_t gCheckpointCount = 0;
RaceRoute gRaceRoute{};
Checkpoint gCheckpointRecords[kCheckpointTracks][kMaxCheckpoints];
CheckpointSet gCheckpointSet[kCheckpointTracks] = {
    {gCheckpointRecords[0], 0, kForward}, {gCheckpointRecords[1], 0, kForward},
    {gCheckpointRecords[2], 0, kForward}, {gCheckpointRecords[3], 0, kForward},
    {gCheckpointRecords[4], 0, kForward}, {gCheckpointRecords[5], 0, kForward},
    {gCheckpointRecords[6], 0, kForward}, {gCheckpointRecords[7], 0, kForward}};
TrackTiming gTrackTiming[kCheckpointTracks];
std::uint8_t gHumansFinished = 0;
std::uint16_t gFinalStretch = 0;

// STAND-IN for the checkpoint set-up of a track load: the checkpoint tables
// and their snapping to the road come with checkpoints, laps and race timing.
void InitCheckpoints() {}

// STAND-IN for the checkpoint crossings, laps and race timing: no car passes a
// checkpoint by driving until they come.
void DetectCheckpointCrossings() {}

void PassCheckpoint(CarState& car)
{
    const TrackTiming& timing = CurrentTrackTiming();
    if (car.next_checkpoint == timing.finish_checkpoint) {
        car.lap = static_cast<std::int8_t>(car.lap + 1);
    }
    car.checkpoint = car.next_checkpoint;
    car.next_checkpoint = NextCheckpoint(car.checkpoint);
    // STAND-IN for the rest of a checkpoint pass: the lap and finish sounds,
    // the HUD's checkpoint time, the finish time and the final stretch come
    // with checkpoints, laps and race timing.
}

std::int16_t NextCheckpoint(std::int16_t i)
{
    if (static_cast<std::int64_t>(i) + 1 < static_cast<std::int64_t>(gCheckpointCount)) {
        return static_cast<std::int16_t>(i + 1);
    }
    return CurrentTrackTiming().loop_checkpoint;
}

std::int16_t NextRoadSection(std::int16_t s, std::int16_t dir)
{
    const SectionRange& r = gSectionRange;
    const auto section = std::clamp<std::int16_t>(s, r.first, std::max(r.first, r.last));
    if (dir == kForward) {
        return section + 1 > r.last ? r.loop : static_cast<std::int16_t>(section + 1);
    }
    if (dir == kBackward) {
        if (section - 1 >= r.first) {
            return static_cast<std::int16_t>(section - 1);
        }
        return r.loop == r.first ? r.last : r.loop;
    }
    return s;
}

std::int16_t PrevRoadSection(std::int16_t s, std::int16_t dir)
{
    const SectionRange& r = gSectionRange;
    const auto section = std::clamp<std::int16_t>(s, r.first, std::max(r.first, r.last));
    if (dir == kForward) {
        if (section == r.loop) {
            return r.last;
        }
        return std::max<std::int16_t>(static_cast<std::int16_t>(section - 1), r.first);
    }
    if (dir == kBackward) {
        if (section == r.loop && r.loop != r.first) {
            return r.first;
        }
        return std::min<std::int16_t>(static_cast<std::int16_t>(section + 1), r.last);
    }
    return s;
}

const CheckpointSet& TrackCheckpoints()
{
    return gCheckpointSet[TrackSlot()];
}

const Checkpoint& TrackCheckpoint(std::int32_t k)
{
    return gCheckpointRecords[TrackSlot()][std::clamp<std::int32_t>(k, 0, kMaxCheckpoints - 1)];
}

const TrackTiming& CurrentTrackTiming()
{
    return gTrackTiming[TrackSlot()];
}

void ResetCheckpointState()
{
    gCheckpointCount = 0;
    gRaceRoute = RaceRoute{};
    for (auto& records : gCheckpointRecords) {
        std::fill(std::begin(records), std::end(records), Checkpoint{});
    }
    std::fill(std::begin(gTrackTiming), std::end(gTrackTiming), TrackTiming{});
    PointSetsAtRecords();
    gHumansFinished = 0;
    gFinalStretch = 0;
}

} // namespace cvn
