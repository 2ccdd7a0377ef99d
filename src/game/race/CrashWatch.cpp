/*
 * Watches the cars during a race: crash timing, stuck cars, the viewed car's heading against the
 * race route, and the ghost blinking after a recovery. UpdateCrashTimer and CheckStuck take cars
 * out where they are through PlaceCarOnRoad and set out_of_race. RefreshCarVisuals rebuilds solid
 * cars and blinks ghosts until the ghost time runs out. gCrashDelayMs is shared by all cars but
 * shortened only by the viewed car's crashes; ResetCrashWatch restores it.
 */
#include "game/race/CrashWatch.h"

#include "audio/SoundCommands.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/CarRecovery.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"

#include <cmath>

namespace cvn {
namespace {

constexpr std::int16_t kStartCrashDelayMs = 3500;
// Each viewed crash shortens the delay by 500 ms while it is at least 1001: 3500, 3000, 2500,
// 2000, 1500, then 1000, where it stays.
constexpr std::int16_t kCrashDelayStepMs = 500;
constexpr std::int16_t kShortestCrashDelayMs = 1001;
constexpr std::uint8_t kOrbitView = 4;
constexpr std::uint16_t kCrashSound = 0x8040;
constexpr std::uint16_t kOutOfRaceSound = 0x8041;
constexpr std::uint16_t kSoundLevel = 255;
constexpr std::uint32_t kAbortLamp = 0x08;
constexpr std::int32_t kRespawnAfterMs = 4999;
constexpr std::uint32_t kKeepBelowDamage = ~kDamageBits;
constexpr double kLeastPace = 0.1;
constexpr float kCrawlSpeed = 25.0f;
// Bits 8 and 9 of the road word add 0 to 3 to the patience step count.
constexpr std::uint16_t kStuckPatienceMask = 0x300;
constexpr int kStuckPatienceShift = 8;
// A step count of 4 keeps restarting the stuck clock, so such a car is never sent back.
constexpr std::int32_t kNeverStuck = 4;
constexpr std::int32_t kStuckStepMs = 3000;
constexpr std::uint16_t kNoWrongWayBit = 0x4000;
constexpr std::int32_t kWrongWayAfterMs = 500;
constexpr std::int32_t kWrongWayLookAhead = 5;
constexpr std::int32_t kGhostMs = 5001;
constexpr std::uint32_t kBuiltKeep = ~(kDamageBits | kWreckedBit | kFadedBit);
// Extra faded frames per blink in ghost seconds 0 to 3; none after that.
constexpr std::int8_t kBlinkFrames[4] = {33, 8, 5, 2};

bool SilentAttract()
{
    return gDemoRace != 0 && gRaceSoundsEnabled == 0;
}

// Cars of the live list, by slot.
template <typename Visit> void ForEachLiveCar(Visit visit)
{
    // The first gCarCount entries name the live cars through active_car; slots outside the range
    // are skipped.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot >= 0 && slot < kCarSlots) {
            visit(slot, gCarState[slot], gCarView[slot]);
        }
    }
}

void SendBack(CarState& car, CarView& view)
{
    PlaceCarOnRoad(kPlaceWhereItIs, car);
    view.out_of_race = 1;
    car.stuck_since_ms = 0;
}

void CheckStuck(CarState& car, CarView& view)
{
    // Only a solid, placed, uncrashed car in a running race or attract race, with a pace above
    // 0.1, is watched; any other car has its stuck clock cleared.
    const bool racing = (gDemoRace != 0 || gGameMode == kModeRace) && gHumansFinished == 0 &&
                        gTimeUp == 0 && view.out_of_race == 0 && car.crashed == 0 &&
                        view.finished != 1 && car.place_state == kRacing && car.solid != 0 &&
                        static_cast<double>(car.drone_speed_factor) > kLeastPace;
    if (!racing) {
        car.stuck_since_ms = 0;
        return;
    }
    if (car.drone_stuck != 0) {
        SendBack(car, view);
        return;
    }
    if (car.speed >= kCrawlSpeed) {
        car.stuck_since_ms = 0;
        return;
    }
    // The first slow tick only stamps the time. Solo practice keeps the stamp but never sends the
    // car back.
    if (car.stuck_since_ms == 0) {
        car.stuck_since_ms = GameClockLow();
        return;
    }
    if (IsSoloPractice()) {
        return;
    }
    // Waits n × 3000 ms. For example, zone bits 1 with reverse not held give n = 2, so 6000 ms;
    // bits 3 with reverse held give 15000 ms.
    const std::int32_t n = 1 + ((view.road_word & kStuckPatienceMask) >> kStuckPatienceShift) +
                           (IsControlHeld(kControlGearReverse) ? 1 : 0);
    if (n == kNeverStuck) {
        car.stuck_since_ms = GameClockLow();
    } else if (GameClockSince(car.stuck_since_ms) > n * kStuckStepMs) {
        SendBack(car, view);
    }
}

void WatchDirection()
{
    if (gViewedSlot < 0 || gViewedSlot >= kCarSlots) {
        return;
    }
    const CarState& car = gCarState[gViewedSlot];
    CarView& view = gCarView[gViewedSlot];
    // Any gain in progress clears the wrong-way clock.
    if (view.progress > view.last_progress) {
        view.wrong_way_since_ms = 0;
        view.last_progress = view.progress;
        return;
    }
    const bool watching = view.out_of_race == 0 && car.crashed == 0 && car.place_state == kRacing &&
                          car.solid != 0 && (view.road_word & kNoWrongWayBit) == 0;
    if (!watching) {
        view.wrong_way_since_ms = 0;
        gWrongWayAngle = 0.0f;
        return;
    }
    if (view.wrong_way_since_ms == 0) {
        view.wrong_way_since_ms = GameClockLow();
        return;
    }
    // After 500 ms without progress, the angle of the leader point five points ahead is measured
    // in the car's own frame; it is 0 when that point is straight ahead.
    if (GameClockSince(view.wrong_way_since_ms) > kWrongWayAfterMs) {
        const Vec3 ahead = LeaderPointPosition(view.follower.point + kWrongWayLookAhead);
        const Vec3 d = SimToRender(ahead) - view.position;
        Vec3 local{};
        TransposeTransform(local, d, view.orient);
        gWrongWayAngle = std::atan2(local.x, local.z);
    }
}

void Blink(std::int16_t slot, CarState& car, CarView& view)
{
    const std::int32_t age = GameClockSince(view.ghost_since_ms);
    // After 5001 ms as a ghost, only the viewed car or a local drone turns solid again.
    if (age >= kGhostMs) {
        if (slot == gViewedSlot || IsLocalDrone(car)) {
            view.solid = 1;
            view.ghost_since_ms = 0;
            view.blink_phase |= 1;
            car.solid = 1;
            car.state_bits &= ~kFadedBit;
        }
        return;
    }
    // A blink phase lasts until blink_count drops below zero. The even, faded phase lasts
    // blink_count + 1 calls: 34 calls in the first second, down to 3 in the fourth. The odd, shown
    // phase lasts one call. StartFlight's -1 and 0xFF make the first call enter a faded phase.
    view.blink_count = static_cast<std::int8_t>(view.blink_count - 1);
    if (view.blink_count >= 0) {
        return;
    }
    view.blink_phase = static_cast<std::uint8_t>(view.blink_phase + 1);
    if ((view.blink_phase & 1) == 0) {
        const std::int32_t second = age / 1000;
        view.blink_count = second < 4 ? kBlinkFrames[second < 0 ? 0 : second] : 0;
        car.state_bits |= kFadedBit;
    } else {
        view.blink_count = 0;
        car.state_bits &= ~kFadedBit;
    }
}

} // namespace

std::int16_t gCrashDelayMs = kStartCrashDelayMs;
float gWrongWayAngle = 0.0f;

void UpdateCrashTimer(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[slot];
    CarView& view = gCarView[slot];
    if (view.crashed == 0) {
        view.crash_time_ms = 0;
        return;
    }
    const bool viewed = slot == gViewedSlot;
    // A zero crash_time_ms marks the first tick of a crash.
    if (view.crash_time_ms == 0) {
        PlaceCarOnRoad(kPlaceWhereItIs, car);
        if (viewed) {
            // The camera mode before the crash is kept in gLastView.
            gLastView = gCameraMode;
            gCameraMode = kOrbitView;
            if (!SilentAttract()) {
                // The crash cue is a music word and takes no arguments: sent
                // with the voice's two, the audio side would drop it.
                SendSoundCommand(kCrashSound);
                SendSoundCommand2(kSoundImpactPanLevel, 0, kSoundLevel);
                if (gCrashDelayMs >= kShortestCrashDelayMs) {
                    gCrashDelayMs = static_cast<std::int16_t>(gCrashDelayMs - kCrashDelayStepMs);
                }
            }
        }
        view.crash_noted = 1;
        view.crash_time_ms = GameClockLow();
        StartCarFlash(slot);
    }
    if (viewed) {
        BlinkLamp(kAbortLamp, kControlAbort);
    }
    // Once the delay has run out, the car is marked out of the race, and the viewed car's cue is
    // sent on every call while it stays crashed.
    if (GameClockSince(view.crash_time_ms) > gCrashDelayMs) {
        view.out_of_race = 1;
        if (viewed) {
            SendSoundCommand(kOutOfRaceSound);
        }
    }
}

void RespawnCar(std::int16_t slot)
{
    // Ignored during the first 4999 ms of the race timer. Otherwise the damage bits are cleared
    // and the car is taken out where it is.
    if (slot < 0 || slot >= kCarSlots || GetTimerElapsed() <= kRespawnAfterMs) {
        return;
    }
    CarState& car = gCarState[slot];
    car.state_bits &= kKeepBelowDamage;
    PlaceCarOnRoad(kPlaceWhereItIs, car);
    gCarView[slot].out_of_race = 1;
}

void CheckStuckCars()
{
    // Early in the race all stuck and wrong-way clocks are held at zero.
    if (GetTimerElapsed() <= kRespawnAfterMs) {
        for (int k = 0; k < kCarSlots; ++k) {
            gCarState[k].stuck_since_ms = 0;
            gCarView[k].wrong_way_since_ms = 0;
        }
        gWrongWayAngle = 0.0f;
        return;
    }
    ForEachLiveCar([](std::int16_t slot, CarState& car, CarView& view) {
        // Only local drones and the local player's car are checked for being stuck.
        if (IsLocalDrone(car) || slot == gLocalSlot) {
            CheckStuck(car, view);
        }
    });
    if (!IsSoloPractice()) {
        WatchDirection();
    }
}

void RefreshCarVisuals()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        CarState& car = gCarState[slot];
        CarView& view = gCarView[slot];
        if (car.live == 0 || view.pose_valid == 0) {
            continue;
        }
        if (view.solid != 0) {
            // A solid car is rebuilt when the last blink left it on an even phase or it has no
            // body object. Setting the odd bit makes this happen once.
            if ((view.blink_phase & 1) == 0 || view.body_object < 0) {
                view.blink_phase |= 1;
                UpdateCarVisual(slot, car.car_model, true);
                car.state_bits &= kBuiltKeep;
            }
        } else if (car.place_state >= 0) {
            view.ghost_since_ms = GameClockLow();
            view.blink_count = 0;
        } else {
            Blink(slot, car, view);
        }
    }
}

bool CarIsActive(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return false;
    }
    const CarState& car = gCarState[slot];
    const CarView& view = gCarView[slot];
    // True only for a solid, placed car that is not crashed, out of the race or recovering.
    return view.out_of_race == 0 && car.crashed == 0 && car.place_state == kRacing &&
           car.solid != 0 && car.recovering == 0;
}

void ResetCrashWatch()
{
    gCrashDelayMs = kStartCrashDelayMs;
    gWrongWayAngle = 0.0f;
}

} // namespace cvn
