/*
 * Sets up a race and steps it by hand so that it can be replayed. The reset_ member resets every
 * race module before the clock_ member is built. The constructor then writes the loop track and
 * the drone weights file into the sandbox, loads the road and the drone paths, and runs race
 * set-up in the order the game uses. The caller then repeats three calls for each tick: BeginTick
 * moves the clock 5 ms and writes that moment's script sample into the input words, the caller
 * runs the simulation tick, and EndTick runs the race frame once one is due. ticks_ and frames_
 * carry the timing from each call to the next.
 */
#include "ReplayRace.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "fixtures/DroneWeightsWriter.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceSetup.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarSets.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "input/CabinetInputs.h"
#include "support/TempDir.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace cvn::test {
namespace {

// Used both for the folder name the track is written to and for gTrackIndex, so the two match.
constexpr std::int16_t kReplayTrackIndex = 1;
constexpr int kDrones = 7;
// Three frames take 3 × 16 2/3 ms = 50000 µs, which lets frame times be compared in whole
// microseconds scaled by 3.
constexpr std::int64_t kFrameMicrosTimes3 = 50000; // three 60 Hz frames
// Turns the script's per-cent values into fractions: a throttle of 40 becomes 0.4, and a wheel of
// -100 becomes -1.
constexpr float kPerCent = 0.01f;
// Long enough that the race timer never runs out.
constexpr std::int32_t kRaceTimerMs = 3'600'000;
// Drone paths beside the centre line (feet, + right); the leader is path 0.
constexpr double kPathOffsets[] = {-16.0, 16.0, -8.0, 8.0, -22.0, 22.0, 0.0};

// Sampled every 250 ms from a drive of the loop from the grid to past
// checkpoint 2 in among the drones, which bump the car all the way: the speed
// held near theirs by throttle and brake, a swerve to the right at 18 s that
// the driver catches, and the throttle off and the brake full on at 30 s.
constexpr InputSample kRecordedInputs[] = {
    {-4, 100, 0}, {-4, 100, 0}, {-4, 100, 0}, {-4, 100, 0},  {-3, 100, 0}, {-3, 100, 0},
    {-2, 100, 0}, {-2, 100, 0}, {-3, 100, 0}, {-2, 100, 0},  {-2, 100, 0}, {-5, 100, 0},
    {-5, 100, 0}, {-3, 100, 0}, {-2, 100, 0}, {-2, 100, 0},  {-1, 100, 0}, {-3, 100, 0},
    {-2, 100, 0}, {-1, 100, 0}, {-2, 100, 0}, {-2, 100, 0},  {-2, 100, 0}, {-1, 100, 0},
    {-3, 100, 0}, {-3, 100, 0}, {-2, 40, 0},  {-3, 40, 0},   {-2, 40, 0},  {-2, 40, 0},
    {-2, 40, 0},  {-3, 40, 0},  {-2, 40, 0},  {-2, 40, 0},   {-1, 40, 0},  {-1, 40, 0},
    {-2, 40, 0},  {-2, 40, 0},  {-2, 0, 60},  {3, 0, 60},    {4, 100, 0},  {0, 40, 0},
    {0, 0, 60},   {-3, 100, 0}, {-2, 0, 0},   {-1, 0, 0},    {-1, 40, 0},  {-1, 40, 0},
    {-2, 40, 0},  {-2, 0, 0},   {-1, 0, 60},  {3, 40, 0},    {3, 0, 0},    {0, 0, 0},
    {0, 40, 0},   {0, 40, 0},   {0, 0, 60},   {0, 40, 0},    {0, 40, 0},   {0, 0, 60},
    {-3, 100, 0}, {0, 0, 60},   {3, 100, 0},  {2, 40, 0},    {0, 40, 0},   {-1, 40, 0},
    {0, 40, 0},   {1, 0, 60},   {1, 40, 0},   {1, 40, 0},    {0, 40, 0},   {0, 0, 60},
    {40, 40, 0},  {40, 100, 0}, {40, 40, 0},  {-35, 100, 0}, {-23, 40, 0}, {-11, 100, 0},
    {-9, 100, 0}, {-2, 100, 0}, {-2, 100, 0}, {1, 40, 0},    {1, 40, 0},   {2, 40, 0},
    {2, 40, 0},   {2, 40, 0},   {2, 40, 0},   {2, 40, 0},    {0, 0, 60},   {-4, 100, 0},
    {-2, 0, 0},   {0, 0, 0},    {-1, 0, 60},  {-1, 40, 0},   {0, 0, 60},   {3, 100, 0},
    {2, 0, 0},    {-1, 40, 0},  {0, 40, 0},   {0, 0, 0},     {-1, 0, 60},  {-1, 0, 0},
    {0, 40, 0},   {0, 40, 0},   {-1, 40, 0},  {-1, 0, 60},   {2, 40, 0},   {3, 40, 0},
    {0, 0, 60},   {-5, 40, 0},  {-5, 40, 0},  {-1, 0, 60},   {5, 40, 0},   {4, 0, 60},
    {-6, 40, 0},  {-6, 40, 0},  {-1, 0, 60},  {0, 40, 0},    {1, 0, 60},   {-2, 100, 0},
    {-1, 0, 100}, {-1, 0, 100}, {-2, 0, 100}, {-3, 0, 100},  {-4, 0, 100}, {-4, 0, 100},
    {-5, 100, 0}, {-6, 100, 0}, {-6, 100, 0}, {-4, 40, 0},   {-3, 40, 0},  {-3, 40, 0},
    {-2, 0, 0},   {-1, 40, 0},  {-1, 0, 60},  {-4, 40, 0},   {-2, 0, 60},  {0, 0, 0},
    {0, 40, 0},   {-1, 0, 0},   {-2, 0, 0},   {-1, 0, 60},   {3, 100, 0},  {0, 0, 60},
    {-4, 40, 0},  {-5, 40, 0},  {-2, 0, 60},  {3, 0, 0},     {4, 40, 0},   {-1, 0, 0},
    {-5, 40, 0},  {-3, 0, 0},   {-5, 40, 0},  {-4, 0, 0},    {-7, 0, 0},   {-9, 40, 0},
    {-6, 0, 0},   {-9, 40, 0},  {-5, 0, 0},   {-7, 40, 0},   {-11, 0, 0},  {-7, 40, 0},
    {-9, 40, 0},  {-7, 40, 0},  {-8, 40, 0},  {-4, 40, 0},   {-7, 40, 0},  {-7, 40, 0},
    {-4, 40, 0},  {-5, 40, 0},  {-2, 40, 0},  {-4, 40, 0},   {-4, 40, 0},  {-2, 40, 0},
    {-3, 40, 0},  {-3, 40, 0},  {-3, 40, 0},  {-2, 40, 0},   {-2, 40, 0},  {-3, 40, 0},
    {-2, 40, 0},  {-2, 40, 0},  {-2, 0, 0},   {-2, 40, 0},   {-2, 40, 0},  {-1, 40, 0},
    {-1, 40, 0},  {-1, 40, 0},  {-1, 40, 0},  {-1, 40, 0},   {-1, 0, 0},   {-1, 40, 0},
    {-1, 40, 0},  {0, 40, 0},   {0, 40, 0},   {-1, 40, 0},   {-1, 40, 0},  {-1, 40, 0},
    {-1, 0, 0},   {0, 40, 0},   {0, 40, 0},   {-1, 40, 0},   {0, 40, 0},   {0, 40, 0},
    {-1, 40, 0},  {-1, 40, 0},  {-1, 40, 0},  {0, 0, 0},     {0, 40, 0},   {0, 40, 0},
    {0, 40, 0},   {-1, 40, 0},  {0, 40, 0},   {-1, 40, 0},   {-1, 40, 0},  {0, 40, 0},
    {0, 40, 0},   {0, 40, 0},   {0, 40, 0},   {-1, 40, 0},   {-1, 0, 0},   {0, 40, 0},
    {0, 40, 0},   {-1, 40, 0},  {0, 40, 0},   {0, 40, 0},    {0, 40, 0},   {0, 40, 0},
    {-1, 40, 0},  {0, 40, 0},   {0, 40, 0},   {-1, 40, 0},   {0, 40, 0},   {0, 40, 0},
    {0, 0, 0},    {0, 40, 0},   {0, 40, 0},   {0, 40, 0},    {0, 40, 0},   {0, 0, 0},
    {0, 40, 0},
};

} // namespace

std::span<const InputSample> RecordedInputs()
{
    // The whole table, one sample for each 250 ms.
    return kRecordedInputs;
}

fixtures::TrackBuilder ReplayTrack()
{
    // Track index 1's checkpoints, in render axes, in driving order.
    const std::vector<fixtures::TrackPoint> waypoints = {
        fixtures::FromRenderAxes(-420, 0, -300),  fixtures::FromRenderAxes(1140, 143, 2240),
        fixtures::FromRenderAxes(720, 0, 4320),   fixtures::FromRenderAxes(-3183, 50, 2899),
        fixtures::FromRenderAxes(-5605, 1, 1690), fixtures::FromRenderAxes(-4176, 0, -197)};
    // The loop is 80 ft wide, built from 60 ft sections, with walls 6 ft high.
    fixtures::LoopOptions loop{.width = 80.0, .section_length = 60.0, .wall_height = 6.0};
    // One drone path for each entry of kPathOffsets, in that order.
    loop.path_offsets.assign(std::begin(kPathOffsets), std::end(kPathOffsets));
    for (std::size_t path = 0; path < loop.path_classes.size(); ++path) {
        // Each path's class is its own index: path 0 gets class 0, path 1 gets class 1, and so on.
        loop.path_classes[path] = static_cast<std::int8_t>(path);
    }
    fixtures::TrackBuilder track;
    track.Loop(waypoints, loop);
    return track;
}

// Because reset_ is the first member, this runs before clock_ is built and before the body of
// ReplayRace's constructor.
ReplayRace::ModulesReset::ModulesReset()
{
    ResetRaceModules();
}

ReplayRace::ReplayRace(const fixtures::AssetSandbox& sandbox, std::uint32_t seed,
                       std::span<const InputSample> inputs)
    : inputs_(inputs)
{
    const std::string folder = TrackFolder(static_cast<unsigned>(kReplayTrackIndex));
    ReplayTrack().Write(sandbox.Root(), folder);
    // The drone paths need DRONETEST/temp0.rom to exist, so it is written here from an empty
    // weights description.
    WriteFile(sandbox / "DRONETEST/temp0.rom", fixtures::DroneWeightsFile({}));
    // Set before the road and drone paths are loaded from that track's folder.
    gTrackIndex = kReplayTrackIndex;
    LoadRoadData(folder);
    LoadDronePaths(folder);
    // Called only after the road data is in place.
    ResetRoadSectionRange();

    // As the race load and set-up do it: the drones' cars drawn from the
    // generator seeded by the human's node, then the race set up.
    FillRaceSlots(kDrones);
    // The seed goes in as the local node's start time. It has to be set after FillRaceSlots and
    // before RaceCarSets, which draws the drones' cars from it.
    gLinkNodes[gLocalSlot].start_nanos = seed;
    // Called for its effect on the car choices; its return value is not used.
    static_cast<void>(RaceCarSets());
    // Checkpoints come first, then lap state, cars, drone paths and the race order path, matching
    // the game's set-up order.
    InitCheckpoints();
    ResetLapState();
    InitRaceCars();
    InitDronePaths();
    InitRaceOrderPath();
    // Every car in use is reset on its active car.
    for (int i = 0; i < gCarCount; ++i) {
        ResetCar(0, gCarState[i].active_car);
    }
    // The automatic gearbox is switched on, so the script only has to drive the wheel and the
    // pedals.
    gAutoTransmission = 1;
    // The race timer is set long enough that it never runs out.
    SetTimer(kRaceTimerMs);
}

void ReplayRace::BeginTick()
{
    // The clock moves first, then the new tick is counted; the sample chosen below is for the
    // moment after this tick.
    clock_.AdvanceMicros(kReplayTickMicros);
    ++ticks_;
    const std::int64_t now = static_cast<std::int64_t>(ticks_) * kReplayTickMicros;
    // Tick 50 is at 250000 µs, so it uses sample 1. Beyond the end of the script the last sample
    // is held, and an empty script reads as an all-zero sample.
    const auto k = static_cast<std::size_t>(now / kInputSampleMicros);
    const InputSample sample =
        inputs_.empty() ? InputSample{} : inputs_[std::min(k, inputs_.size() - 1)];
    // A wheel value of -4 becomes -0.04.
    gWheelValue.store(static_cast<float>(sample.wheel) * kPerCent);
    gAccelerator.store(static_cast<float>(sample.throttle) * kPerCent);
    // The same throttle expressed on the pedal's integer scale, using integer division.
    gAccelerator4096.store(static_cast<std::int16_t>(sample.throttle * kPedalFull / 100));
    gBrakeValue.store(static_cast<float>(sample.brake) * kPerCent);
}

void ReplayRace::EndTick()
{
    // Frame n falls due at n x 16 2/3 ms: run it after the first tick at or past it.
    const std::int64_t now = static_cast<std::int64_t>(ticks_) * kReplayTickMicros;
    // Frame n+1 falls due at (n+1) × 50000/3 µs; multiplying now by 3 keeps the test in integers.
    // Frame 1 (16667 µs) runs after tick 4 (20000 µs), frame 2 (33333 µs) after tick 7, frame 3
    // (50000 µs) after tick 10 and frame 4 after tick 14. At most one frame runs per tick.
    if (static_cast<std::int64_t>(frames_ + 1) * kFrameMicrosTimes3 <= now * 3) {
        ++frames_;
        UpdateRaceCars();
    }
}

} // namespace cvn::test
