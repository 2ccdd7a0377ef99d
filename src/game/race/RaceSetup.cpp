/*
 * Sets up a solo race and places or resets its cars. SelectTrackAndSlots picks the track, or the
 * next one in a rotation, and fills gRaceSlot with the local human and a computer slot for every
 * other slot. AssignRaceCars builds the live list, kept in the active_car field of the first
 * gCarCount car records, and splits it into human, computer and local-drone lists. InitRaceCars
 * clears every car and view record, sets race defaults and reads the local-drone count
 * AssignRaceCars left. ResetCar and PlaceCarAtStart return a car to the grid or the road.
 */
#include "game/race/RaceSetup.h"

#include "audio/SoundCommands.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "game/race/CarRecovery.h"
#include "game/race/SimTick.h"
#include "game/race/car/CarLevels.h"
#include "game/race/car/CarSetup.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/progress/RespawnSection.h"
#include "game/race/records/CarView.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr auto kTracks = static_cast<std::int32_t>(kTrackCount);
constexpr std::uint8_t kHumanNodeBit = 8;
constexpr std::uint8_t kWorstDifficulty = 7;
constexpr std::uint8_t kMostLaps = 99;
constexpr std::int16_t kAtStart = 0;
constexpr std::int16_t kDroneLevel = 1;
constexpr std::int16_t kDroneEngine = 2;
constexpr std::int16_t kNotPlaced = -1;
constexpr float kStartProgress = 1.0f;
constexpr float kNoProgress = -100.0f;
constexpr std::int16_t kStartGear = 1;
constexpr std::int16_t kNoCrashLimit = 0x7FFF;
constexpr float kStoppedSpeed = 4.0f;
constexpr int kGridSlotOffset = 8;
constexpr std::int16_t kCarLevels = 4;

bool gTrackRotationDrawn = false;

bool IsLive(const RaceSlot& s)
{
    // A slot is live when joined or when its node number is below 8; a node with bit 8 set needs
    // the joined flag.
    return (s.flags & kSlotJoined) != 0 || s.node < kHumanNodeBit;
}

std::int32_t TrackSlot()
{
    // Clamps gTrackIndex to 0..kTracks-1 before it indexes the per-track tables.
    return std::clamp<std::int32_t>(gTrackIndex, 0, kTracks - 1);
}

// The live flag, the live-list entry, the view's place and the driver of slot
// k; a human narrows the race's difficulty (and, when asked, its laps) to its
// cabinet's.
void EnterLiveList(int k, bool narrowLaps)
{
    const RaceSlot& s = gRaceSlot[k];
    CarState& car = gCarState[k];
    car.live = IsLive(s) ? 1 : 0;
    if (car.live == 0) {
        return;
    }
    gCarView[k].place = s.drone_number;
    // The live list shares the car records: entry gCarCount's active_car gets slot k, so live
    // slots are listed in slot order.
    gCarState[gCarCount].active_car = static_cast<std::int16_t>(k);
    gCarCount = static_cast<std::int8_t>(gCarCount + 1);
    car.driver = s.node < kHumanNodeBit ? kComputerDriver : kHumanDriver;
    if (car.driver != kHumanDriver) {
        return;
    }
    const std::int32_t track = TrackSlot();
    // Callers first set the worst difficulty, so the lowest among humans wins: humans at 3 and 5
    // give 3. Laps narrow the same way.
    gTrackDifficulty[track] = std::min(gTrackDifficulty[track], s.difficulty);
    if (s.option != 0) {
        // Any human's option turns the race option on; nothing here turns it off again.
        gRaceOption = 1;
    }
    if (narrowLaps) {
        gTrackLaps[track] = std::min(gTrackLaps[track], s.laps);
    }
}

// The car dimensions of a car simulated on another cabinet: the first level's
// wheels and its model's box.
void TakeRemoteDimensions(CarState& car)
{
    const CarLevel& level = gCarLevels[0];
    for (int i = 0; i < kWheelCount; ++i) {
        car.wheel_offset[i] = level.wheel_offset[i];
        car.wheels[i].radius = level.wheels[i].radius;
    }
    SetCollisionBox(car);
}

void InitViewedCar(CarState& car, CarView& view, const RaceSlot& s)
{
    // Four levels cycle over the chosen car: car 6 gets level 2.
    car.level = static_cast<std::int16_t>(gChosenCar % kCarLevels);
    gEngineSoundIndex = gChosenCar == 1 || gChosenCar == 6 || gChosenCar == 8 ? 0 : 1;
    // Engine sounds start outside a demo, or in a demo only when race sounds are on.
    if (gDemoRace == 0 || gRaceSoundsEnabled != 0) {
        StartEngineSounds();
    }
    const bool chosen = gChosenCar >= 0 && gChosenCar < kCarModelCount;
    // A chosen car outside the model range falls back to the slot's own choice.
    car.car_model = chosen ? gChosenCar : static_cast<std::int16_t>(s.car_choice);
    car.engine_kind = static_cast<std::int16_t>(gEngineSoundIndex.load());
    car.pose_valid = 1;
    view.pose_valid = 1;
}

std::int16_t StartCheckpoint()
{
    if (gDemoRace == 0) {
        return 0;
    }
    const auto count = static_cast<std::uint16_t>(gCheckpointCount);
    if (count == 0) {
        return 0;
    }
    // A demo starts at the demo checkpoint wrapped to the count: 13 with 10 checkpoints gives 3. A
    // count of 0 returns 0 above rather than taking a modulo by zero.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(gDemoStartCheckpoint) % count);
}

} // namespace

std::int16_t gTrackRotation = 0;

void SelectTrackAndSlots(std::uint16_t track)
{
    // A track number past the last selects rotation. The first call stores RandomBelow(kTracks)
    // minus 1, so the increment below lands on the drawn value. Each later call takes the next
    // track, wrapping to 0.
    if (track >= kTracks) {
        if (!gTrackRotationDrawn) {
            gTrackRotation =
                static_cast<std::int16_t>(static_cast<std::int32_t>(RandomBelow(kTracks)) - 1);
            gTrackRotationDrawn = true;
        }
        const auto next =
            static_cast<std::int16_t>(gTrackRotation + 1 < kTracks ? gTrackRotation + 1 : 0);
        gTrackRotation = next;
        track = static_cast<std::uint16_t>(next);
    }
    gTrackIndex = static_cast<std::int16_t>(track);

    // Drone numbers count up from 0 over the other slots in slot order; they become each car's
    // place and its grid index at the start.
    std::uint8_t droneNumber = 0;
    for (int k = 0; k < kCarSlots; ++k) {
        RaceSlot& s = gRaceSlot[k];
        s.track = static_cast<std::uint8_t>(track);
        if (k == gLocalSlot) {
            s.flags = 0;
            s.node = static_cast<std::uint8_t>(gLocalSlot | kHumanNodeBit);
        } else {
            s.flags = kComputerSlotFlags;
            // Computer slots carry the local slot as node, which makes AssignRaceCars and
            // InitRaceCars treat them as drones driven here.
            s.node = gLocalSlot;
            s.drone_number = droneNumber++;
        }
    }

    // The viewed slot moves one slot on and wraps to 0 from the last slot or a negative value,
    // stepping past the local slot. With the local slot at 0 and the viewed slot at 0, the result
    // is 1.
    std::int16_t viewed = gViewedSlot;
    do {
        viewed = static_cast<std::int16_t>(viewed >= kCarSlots - 1 || viewed < 0 ? 0 : viewed + 1);
    } while (viewed == gLocalSlot);
    gViewedSlot = viewed;

    gDemoStartRoute = kNoRespawnRoute;
    gAutoTransmission = 1;
    gSoloRace = 1;
    gCatchUpEnabled = 1;
    SetLinkDestination(gLinkGroup);
    gLinkSession = static_cast<std::int32_t>(gLinkGroup + 200);
}

void AssignRaceCars()
{
    gCarCount = 0;
    const std::int32_t track = TrackSlot();
    // Worst difficulty and most laps are set first so EnterLiveList's minimum takes the humans'
    // values; with no human they stay 7 and 99.
    gTrackDifficulty[track] = kWorstDifficulty;
    gTrackLaps[track] = kMostLaps;
    gRaceOption = 0;
    for (int k = 0; k < kCarSlots; ++k) {
        CarState& car = gCarState[k];
        car.drone_here = gRaceSlot[k].node == gLocalSlot ? 1 : 0;
        car.driver = kNoDriver;
        EnterLiveList(k, true);
    }
    gHumanCount = 0;
    gComputerCount = 0;
    gLocalDroneCount = 0;
    // The live list is then split into humans and computers, and among computers those driven
    // here.
    for (int i = 0; i < gCarCount; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        const CarState& car = gCarState[slot];
        if (car.driver == kHumanDriver) {
            gHumanCars[gHumanCount++] = slot;
            continue;
        }
        gComputerCars[gComputerCount++] = slot;
        if (car.drone_here != 0) {
            gLocalDrones[gLocalDroneCount++] = slot;
        }
    }
}

void InitRaceCars()
{
    gCarCount = 0;
    gTrackDifficulty[TrackSlot()] = kWorstDifficulty;
    gRaceOption = 0;
    const std::int16_t startCheckpoint = StartCheckpoint();
    for (int k = 0; k < kCarSlots; ++k) {
        const RaceSlot& s = gRaceSlot[k];
        CarState& car = gCarState[k];
        CarView& view = gCarView[k];
        // Records are cleared wholesale, so every field not set below starts from its default.
        car = CarState{};
        view = CarView{};
        car.drone_here = s.node == gLocalSlot ? 1 : 0;
        car.simulated = 0;
        car.solid = 1;
        car.drone_target = gLocalSlot;
        car.drone_speed_factor = 1.0f;
        car.drone_time_factor = 1.0f;
        car.time_scale = 1.0f;
        car.place_state = kNotPlaced;
        view.progress = kStartProgress;
        view.body_object = -1;
        view.solid = 1;
        view.last_progress = kNoProgress;
        view.zone_index = kNoZone;

        // Only difficulty is narrowed here, not laps; gCarCount was reset above, so the live list
        // is rebuilt.
        EnterLiveList(k, false);
        // A live car on this node is set up as a drone. If it is also the viewed slot,
        // InitViewedCar below replaces its level, model and engine.
        if (car.live != 0 && s.node == gLocalSlot) {
            car.level = kDroneLevel;
            car.car_model = s.car_choice;
            car.engine_kind = kDroneEngine;
            car.auto_shift = 1;
            car.ctl_auto = 1;
            car.pose_valid = 1;
            view.pose_valid = 1;
        }
        if (k == gViewedSlot) {
            InitViewedCar(car, view, s);
        }

        car.slot = static_cast<std::int16_t>(k);
        car.checkpoint = startCheckpoint;
        car.next_checkpoint = NextCheckpoint(car.checkpoint);
        car.lap = 0;
        car.link_lap = 0;
        car.link_follower_laps = 0;
        car.link_checkpoint = static_cast<std::uint8_t>(car.checkpoint & 0xFF);
        // Cars simulated elsewhere take the first level's wheels and collision box.
        if (k != gLocalSlot && car.drone_here == 0) {
            TakeRemoteDimensions(car);
        }
    }
    gFinalStretch = 0;
    // gLocalDroneCount is set only by AssignRaceCars, so that must run first for the schedule row
    // to match this race.
    gDroneScheduleRow = DroneScheduleRow(gLocalDroneCount);
    gDroneSchedulePos = 0;
    gDroneCursor = 0;
}

void ResetCar(std::int16_t mode, std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[slot];
    if (mode == kBackOnRoad) {
        UpdateCarVisual(slot, car.car_model, true);
    }
    car.simulated = 0;
    // Global controls are reset for the local car, or for any car at the start. The crash limit is
    // the race limit at the start and 0x7FFF otherwise.
    if (slot == gLocalSlot || mode == kAtStart) {
        gWheelPosition.store(0, std::memory_order_relaxed);
        gGearControl = kStartGear;
        gBrake4096 = 0;
        gControlMode = kNormalDriving;
        gEngineControl = kEngineIdleDrive;
        gCrashLimitWord = mode == kAtStart ? kRaceCrashLimit : kNoCrashLimit;
    }
    if (slot == gViewedSlot) {
        gCameraMode = gLastView;
        ResetCameraForCar(mode);
    }
    gRaceRunning = 1;
    PlaceCarAtStart(mode, slot);
}

void PlaceCarAtStart(std::int16_t mode, std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[slot];
    // Away from the start, the grid index is the slot plus 8 (slot 3 gives 11) and no road
    // placement happens here. At the start, it is the drone number and the car is set on the road.
    if (mode != kAtStart) {
        car.grid_index = static_cast<std::int16_t>(slot + kGridSlotOffset);
    } else {
        car.grid_index = gRaceSlot[slot].drone_number;
        PlaceCarOnRoad(kAtStart, car);
    }
    // Recovery follows either placement, and the crash and out-of-race marks are cleared so the
    // car takes part again.
    RecoverCar(car);
    CarView& view = gCarView[slot];
    view.out_of_race = 0;
    view.crash_noted = 0;
    view.crash_time_ms = 0;
}

void FreezeCar(std::int16_t slot)
{
    if (slot >= 0 && slot < kCarSlots) {
        gCarState[slot].simulated = 0;
    }
}

void UnfreezeCar(std::int16_t slot)
{
    if (slot >= 0 && slot < kCarSlots) {
        // The current global controls are copied before simulation resumes, so the car does not
        // run on stale controls.
        CopyCarControls(gCarState[slot]);
        gCarState[slot].simulated = 1;
    }
}

void ClearRaceRunning()
{
    gRaceRunning = 0;
}

bool RacersStopped()
{
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        const CarState& car = gCarState[slot];
        // Only humans count, and any human above speed 4 ends the check. The result is also true
        // when the list holds no human.
        if (car.driver == kHumanDriver && car.speed > kStoppedSpeed) {
            return false;
        }
    }
    return true;
}

void CopyCarControls(CarState& car)
{
    car.ctl_clutch = static_cast<std::int16_t>(gClutch4096);
    car.ctl_brake = static_cast<std::int16_t>(gBrake4096);
    car.ctl_gear = gGearControl;
    car.ctl_mode = gControlMode;
    car.ctl_engine = gEngineControl;
    car.ctl_crash_limit = gCrashLimitWord;
}

void ResetRaceSetup()
{
    // Clearing the drawn flag makes the next rotation draw a new start track.
    gTrackRotation = 0;
    gTrackRotationDrawn = false;
}

} // namespace cvn
