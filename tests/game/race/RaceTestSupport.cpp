/*
 * Shared fixtures for race tests: resets every race, link, scene and loader module to a known
 * state, replaces the game clock with a fake source that tests advance, and builds cars and race
 * slots ready for physics or ordering. RaceTest resets in both its constructor and its destructor,
 * so each test starts from, and leaves behind, reset globals. Texture bank loads go to a recorder
 * that lists every requested folder and throws for folders marked as failing. StartRace uses one
 * checkpoint at the origin, while StartTrackRace builds checkpoints, lap state, drone paths and
 * the leader path from the loaded track before placing cars.
 */
#include "RaceTestSupport.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/CarRecovery.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceSetup.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarLevels.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/car/CarSets.h"
#include "game/race/car/CarSetup.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkAgreementBlock.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkTransport.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/progress/RespawnSection.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/WorldFile.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/SkidMarks.h"
#include "input/CabinetInputs.h"
#include "scene/Instances.h"
#include "scene/SceneGameHooks.h"
#include "scene/TextureBanks.h"
#include "scene/WorldObjects.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cvn::test {

// Four corners of a unit square in the z = 0 plane with four triangles over them; the normals are
// default-constructed.
fixtures::RomLod SquareLevel()
{
    fixtures::RomLod level;
    level.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    level.faces = {{0, 1, 2, 0}, {1, 3, 2, 0}, {0, 2, 3, 0}, {0, 1, 3, 0}};
    level.normals = {{}, {}, {}, {}};
    return level;
}

// One object per car model part, each named by ModelName and carrying the square level.
fixtures::RomFolder CarPartsFolder()
{
    fixtures::RomFolder folder;
    for (int p = 0; p < kCarModelParts; ++p) {
        folder.objects.push_back({.name = ModelName(p), .lods = {SquareLevel()}});
    }
    return folder;
}
namespace {

// 5 ms physics step, used for dt, inv_dt (200) and step_dt; the clock starts at 1 s instead of 0.
constexpr float kStepSeconds = 0.005f;
constexpr std::int64_t kClockStartNs = 1'000'000'000;

BankLoads gBankLoads;

std::int32_t RecordBankLoad(std::string_view folder)
{
    // The folder is recorded before the failure check, so a failing load still appears in the
    // list; the returned id is its index, e.g. the first load returns 0.
    gBankLoads.folders.emplace_back(folder);
    if (gBankLoads.failing.contains(folder)) {
        throw std::runtime_error("damaged folder");
    }
    return static_cast<std::int32_t>(gBankLoads.folders.size()) - 1;
}

} // namespace

BankLoads& GetBankLoads()
{
    return gBankLoads;
}

void ResetRaceModules()
{
    ResetGameShared();
    ResetGameRandom();
    ResetGameTimer();
    ResetCabinetInputState();
    ResetRaceState();
    ResetRaceSetup();
    ResetRoadData();
    ResetDronePaths();
    ResetDroneDriving();
    ResetRaceOrder();
    ResetWorldData();
    ResetCheckpointState();
    ResetDemoStarts();
    ResetTrackLoad();
    ResetSceneAndLoaders({});
    ResetSceneGameHooks();
    // The record is cleared and the recorder installed after the scene and loader reset, so each
    // test starts with an empty load list.
    gBankLoads = BankLoads{};
    SetTextureBankLoad(RecordBankLoad);
    TextureBank = kBankNone;
    ResetGameCameras();
    ResetRaceFrontendCalls();
    ResetGameSoundDriver();
    ResetCarRecovery();
    ResetCrashWatch();
    ResetNetTransport();
    ResetLinkModules();
    std::fill(std::begin(gCarSetIds), std::end(gCarSetIds), 0);
    std::fill(std::begin(gEffectTextures), std::end(gEffectTextures), ObjectHandle{0});
    std::fill(std::begin(gModelIdTable), std::end(gModelIdTable), kNoObjectHandle);
    // The effect pool, skid marks, instances, world items and car levels are rebuilt after the
    // tables above are cleared.
    InitEffectNodePool();
    ResetSkidMarks();
    ClearCarInstances();
    ResetWorldItems();
    InitCarLevels();
}

// The net transport and its driver are left alone, so an installed LinkBus keeps receiving sends.
void ResetLinkModules()
{
    ResetLinkMessages();
    ResetLinkStatus();
    ResetLinkEvents();
    ResetCarStateMessages();
    ResetAgreementBlock();
}

void SetIdentityPose(CarState& car)
{
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), car.place_orient);
}

std::vector<const WorldObject*> LiveInstances()
{
    std::vector<const WorldObject*> live;
    for (const WorldObject& object : WorldObjectTable) {
        if (object.in_use != 0) {
            live.push_back(&object);
        }
    }
    return live;
}

CarState& CarAtRest(int slot)
{
    CarState& car = gCarState[slot];
    car.slot = static_cast<std::int16_t>(slot);
    SetIdentityPose(car);
    InitCarDynamics(car);
    // A 5 ms step, with the inverse set to match (200 per second).
    car.dt = kStepSeconds;
    car.inv_dt = 1.0f / kStepSeconds;
    return car;
}

RaceClock::RaceClock()
{
    // The fake source is installed at 1 s before the clock state is reset.
    fake_.now = kClockStartNs;
    SetGameClockSource(&fake_);
    ResetGameClockState();
    // The game time counts from its first reading: take it at the start.
    static_cast<void>(GameTimeNanos());
    // gGameClockMs starts at the reset value and AdvanceMicros keeps it at reset plus whole
    // elapsed milliseconds.
    gGameClockMs.store(kGameClockResetMs);
}

RaceClock::~RaceClock()
{
    SetGameClockSource(nullptr);
    ResetGameClockState();
}

void RaceClock::AdvanceMicros(std::int64_t micros)
{
    fake_.Advance(micros * 1000);
    // The elapsed time is cumulative, so two 500 µs advances add 1 ms to gGameClockMs even though
    // each one alone adds none.
    elapsedMicros_ += micros;
    gGameClockMs.store(kGameClockResetMs + elapsedMicros_ / 1000);
}

std::int32_t RaceClock::Ticks() const
{
    return static_cast<std::int32_t>(SimTimeTicks());
}

RaceTest::RaceTest()
{
    ResetRaceModules();
}

RaceTest::~RaceTest()
{
    ResetRaceModules();
}

void RaceTest::WriteTrack(const fixtures::TrackBuilder& track, const std::string& folder)
{
    track.Write(sandbox_.Root(), folder);
}

void RaceTest::WriteFileIn(const std::string& relative, const std::string& bytes)
{
    WriteFile(sandbox_ / relative, bytes);
}

void RaceTest::LoadRoad(const fixtures::TrackBuilder& track)
{
    WriteTrack(track);
    LoadRoadData("TRACKS/TRACK1");
    LoadDronePaths("TRACKS/TRACK1");
    ResetRoadSectionRange();
}

CarState& SettledCar(const Vec3& base, const float orient[9])
{
    CarState& car = gCarState[gLocalSlot];
    // The local slot's car is reset to defaults in full before it is placed, so nothing from an
    // earlier test survives; a null orient means identity.
    car = CarState{};
    car.slot = gLocalSlot;
    car.live = 1;
    car.solid = 1;
    car.place_base = base;
    const float* pose = orient != nullptr ? orient : kIdentityMatrix;
    std::copy(pose, pose + 9, car.place_orient);
    car.place_offset = {};
    CarSettle(car);
    // Control settings are applied after CarSettle, so settling runs on the placed car alone.
    car.ctl_mode = 1;
    car.ctl_engine = 1;
    car.ctl_auto = 1;
    car.ctl_gear = 1;
    car.ctl_crash_limit = 3900;
    car.time_scale = 1.0f;
    car.drone_time_factor = 1.0f;
    car.step_dt = kStepSeconds;
    return car;
}

void Drive(CarState& car, int steps)
{
    for (int i = 0; i < steps; ++i) {
        // Each step starts again from the 5 ms step, whatever the previous step left in step_dt.
        car.step_dt = kStepSeconds;
        CarPhysicsStep(car);
    }
}

void SetRolling(CarState& car, float speed)
{
    // Sets only x velocity, but speed is the length of the whole vector; each wheel's spin is
    // speed over radius, e.g. 20 with radius 0.5 gives 40.
    car.vel.x = speed;
    car.speed = std::sqrt(Dot(car.vel, car.vel));
    for (Wheel& wheel : car.wheels) {
        wheel.spin = speed / wheel.radius;
    }
}

void FillRaceSlots(int drones)
{
    SetGameMode(kModeRace);
    gLocalSlot = 0;
    gViewedSlot = 0;
    for (int k = 0; k < kCarSlots; ++k) {
        RaceSlot& s = gRaceSlot[k];
        s = RaceSlot{};
        s.drone_number = static_cast<std::uint8_t>(k);
        s.car_choice = static_cast<std::uint8_t>(k);
        s.difficulty = 7;
        s.laps = 3;
        // Slot 0 is the joined human on node 8, slots 1 to drones are computer slots on node 0,
        // and the rest get node 8 | k, e.g. slot 5 gets 13.
        if (k == 0) {
            s.flags = kSlotJoined;
            s.node = 8;
        } else if (k <= drones) {
            s.flags = kComputerSlotFlags;
            s.node = 0;
        } else {
            s.node = static_cast<std::uint8_t>(8 | k);
        }
    }
    gChosenCar = 0;
    AssignRaceCars();
}

namespace {

void PlaceRaceCars()
{
    // InitRaceCars builds the active list, then each active car is reset into its start position.
    InitRaceCars();
    for (int i = 0; i < gCarCount; ++i) {
        ResetCar(0, gCarState[i].active_car);
    }
}

} // namespace

void StartRace(int drones)
{
    // A single checkpoint at the origin with an identity frame, instead of loading track
    // checkpoints.
    gCheckpointCount = 1;
    Checkpoint& start = gCheckpointRecords[0][0];
    start.position = {};
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), start.frame);
    FillRaceSlots(drones);
    PlaceRaceCars();
}

void StartTrackRace(std::int16_t track, int drones)
{
    // The track index is set before checkpoints and paths are built, and a track must already be
    // loaded, as with LoadRoad.
    gTrackIndex = track;
    FillRaceSlots(drones);
    InitCheckpoints();
    ResetLapState();
    InitDronePaths();
    InitRaceOrderPath();
    PlaceRaceCars();
}

} // namespace cvn::test
