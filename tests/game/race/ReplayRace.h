#pragma once
// A whole race stepped by hand, for the replay test and the tick benchmark:
// the local car driven by a recorded input script and seven drones on their
// paths, on a synthetic loop through the checkpoints of track index 1 (so laps
// count in order), with walls on both edges and a drone path beside the
// centre line for every drone.
//
// Time moves in 5 ms simulation ticks on the race clock; the main thread's
// race step runs as a 60 Hz frame would: after the tick that reaches each
// frame time (16 2/3 ms apart: 3, 3, 4 ticks in turn). Before each tick the
// script's sample for that moment is written into the cabinet's input words,
// as the input sampling would (no input device is open).
//
//   test::ReplayRace race(sandbox, seed);
//   for (int i = 0; i < test::kReplayTicks; ++i) {
//       race.BeginTick();
//       SimTick();
//       race.EndTick();
//   }

#include "RaceTestSupport.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TrackBuilder.h"

#include <cstdint>
#include <span>

namespace cvn::test {

inline constexpr std::int64_t kReplayTickMicros = 5000;
// 60 simulated seconds.
inline constexpr int kReplayTicks = 12000;

// One recorded sample of the cabinet's controls, held until the next.
struct InputSample
{
    // -100 full left .. 100 full right.
    std::int8_t wheel;
    // 0 .. 100 per cent.
    std::uint8_t throttle;
    std::uint8_t brake;
};
inline constexpr std::int64_t kInputSampleMicros = 250000;

// The recorded drive of the replay's local car.
[[nodiscard]] std::span<const InputSample> RecordedInputs();

// The replay's track: the loop, its walls and its eight drone paths.
[[nodiscard]] fixtures::TrackBuilder ReplayTrack();

class ReplayRace
{
public:
    // Every race module reset, the track written into the sandbox and loaded,
    // the cars chosen from the game generator seeded with seed, the race
    // started with the local car in slot 0 (viewed) and drones in 1..7.
    ReplayRace(const fixtures::AssetSandbox& sandbox, std::uint32_t seed,
               std::span<const InputSample> inputs = RecordedInputs());

    // The clock 5 ms on and the script's controls of the new moment in place.
    void BeginTick();
    // The main thread's race step when a frame falls due.
    void EndTick();

    [[nodiscard]] int Ticks() const { return ticks_; }
    [[nodiscard]] int Frames() const { return frames_; }

private:
    // Before the clock: the race modules back to their start.
    struct ModulesReset
    {
        ModulesReset();
    };
    ModulesReset reset_;
    RaceClock clock_;
    std::span<const InputSample> inputs_;
    int ticks_ = 0;
    int frames_ = 0;
};

} // namespace cvn::test
