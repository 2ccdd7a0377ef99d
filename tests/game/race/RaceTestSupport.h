#pragma once
// A clean race for every test: all race records, loaded track data, the
// world object table and the registered loaders, the scene's bank loads (only
// recorded) and game hooks, the sound stand-ins' records and the shared game
// words back to their start values,
// the car levels built, and an asset sandbox to write track folders into.
// Race tests also get a clock that only moves when told: the simulation's
// tick time and the game's millisecond clock advance together.

#include "core/GameVector.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/AssetRomDescription.h"
#include "fixtures/TrackBuilder.h"
#include "input/CabinetInputs.h"
#include "support/FakeThreadClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace cvn {
struct CarState;
struct WorldObject;
} // namespace cvn

namespace cvn::test {

// One level of four faces over a unit square.
[[nodiscard]] fixtures::RomLod SquareLevel();
// The 29 parts of a car ("TEMP" names), each radius 1 with a SquareLevel.
[[nodiscard]] fixtures::RomFolder CarPartsFolder();

// Every race module's state back to process start (car levels built).
void ResetRaceModules();

// The link's modules back to process start (rings emptied, packets freed);
// the packet driver stays as installed.
void ResetLinkModules();

// The car's placement pose upright at the origin (before InitCarDynamics).
void SetIdentityPose(CarState& car);

// gCarState[slot] set up at rest at the origin, stepping at 200 Hz.
CarState& CarAtRest(int slot = 0);

// The scene's texture-bank folder loads while race modules are reset: each
// folder asked for, in order (a phase's own folders too), and loads nothing;
// a folder in failing raises as a damaged folder would. A folder's loader
// index is its position in the list.
struct BankLoads
{
    std::vector<std::string> folders;
    std::set<std::string, std::less<>> failing;
};
BankLoads& GetBankLoads();

// The world objects in use, by slot: in creation order since the last reset
// while nothing was removed.
std::vector<const WorldObject*> LiveInstances();

// Controls a test holds, for SetControlSource; nothing pressed or released.
struct HeldControls final : ControlSource
{
    [[nodiscard]] ControlBits Held() const override { return held; }
    [[nodiscard]] ControlBits Pressed() const override { return 0; }
    [[nodiscard]] ControlBits Released() const override { return 0; }
    [[nodiscard]] std::uint8_t Gear() const override { return gear; }

    ControlBits held = 0;
    std::uint8_t gear = 0;
};

// The game clocks driven by a fake steady clock: SimTimeTicks counts from 0
// and gGameClockMs from 65536 as the fake moves on.
class RaceClock
{
public:
    RaceClock();
    ~RaceClock();
    RaceClock(const RaceClock&) = delete;
    RaceClock& operator=(const RaceClock&) = delete;

    void AdvanceMicros(std::int64_t micros);
    void AdvanceMs(std::int64_t ms) { AdvanceMicros(ms * 1000); }
    [[nodiscard]] std::int32_t Ticks() const;

private:
    FakeThreadClock fake_;
    std::int64_t elapsedMicros_ = 0;
};

class RaceTest : public testing::Test
{
protected:
    RaceTest();
    ~RaceTest() override;

    // Writes the builder's three files into the sandbox folder.
    void WriteTrack(const fixtures::TrackBuilder& track,
                    const std::string& folder = "TRACKS/TRACK1");
    void WriteFileIn(const std::string& relative, const std::string& bytes);
    // Writes the track and loads its road (and drone paths, when it has any).
    void LoadRoad(const fixtures::TrackBuilder& track);

    fixtures::AssetSandbox sandbox_;
};

// A car's orientation rows turned over on its roof (about its forward axis).
inline constexpr float kUpsideDown[9] = {1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f};

// The local car (slot 0) put down by CarSettle at base with orientation orient
// on the loaded road, with the local controls of a race: normal driving, idle
// drive, automatic gearbox, crash limit 3900; it steps 5 ms at a time.
CarState& SettledCar(const Vec3& base, const float orient[9] = nullptr);
// n physics steps of the car.
void Drive(CarState& car, int steps);
// Rolls the car forward at speed ft/s with every wheel turning at speed / radius.
void SetRolling(CarState& car, float speed);

// The race slots of GameMode 3 with the local car (slot 0, joined, viewed)
// and drones computer cars simulated here (slots 1..drones), car choice =
// slot, and the car lists made from them.
void FillRaceSlots(int drones);
// A race in GameMode 3 on the loaded road: the local car (slot 0, joined,
// viewed) and drones computer cars simulated here (slots 1..drones), set up
// and put on their grid places behind checkpoint 0 (the origin, facing +x).
void StartRace(int drones);
// A race on the loaded track as race set-up starts one: the track's
// checkpoints, lap state, drone paths (DRONETEST/temp0.rom must exist) and
// race order, the cars on their grid places behind checkpoint 0.
void StartTrackRace(std::int16_t track, int drones);

} // namespace cvn::test
