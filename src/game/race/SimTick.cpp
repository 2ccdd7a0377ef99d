/*
 * Runs one simulation tick: it samples the link and cabinet inputs, then, in a race or the attract
 * race with the race running, applies the freshest remote car states, dead-reckons every live car,
 * steps the local car and this tick's share of the drones, and updates the sounds. Outside a race
 * it only drains link messages and drops received states. Each car turns the unsigned tick
 * difference since its own last step into its time step. The drone schedule state
 * (gDroneScheduleRow, gDroneSchedulePos, gDroneCursor) lives outside this file and persists from
 * tick to tick.
 */
#include "game/race/SimTick.h"

#include "core/GameClock.h"
#include "core/GameMatrix.h"
#include "core/GameMode.h"
#include "core/GameQuaternion.h"
#include "core/GameShared.h"
#include "game/race/CarRecovery.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/link/CarStateMessage.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/records/CarState.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/ScriptedCamera.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

// A car's raw time step in seconds is clamped to 1 ms..100 ms before it is scaled.
constexpr float kShortestStep = 0.001f;
constexpr float kLongestStep = 0.1f;
// Each unit of surface_speed[0] raises the step scale by 6.667%; for example, 3 gives 1.2.
constexpr double kSurfaceSpeedStep = 0.06667;
// A remote car whose link reference is older than this is parked rather than extrapolated.
constexpr float kParkAfterSeconds = 2.0f;
constexpr std::int16_t kBlendSteps = 30;
// Steering command per unit of wheel position, used only in race mode.
constexpr std::int16_t kWheelToSteer = 2;
constexpr std::int32_t kLinkGroupAgreement = 2;

// Per row, how many drones to step in each tick of its cycle, ended by -1.
// Row 5 steps two a tick in turn for 4..6 drones.
constexpr int kScheduleRows = 6;
// Five entries per row, including the -1 end marker.
constexpr int kScheduleLength = 5;
constexpr std::int16_t kPairsRow = 5;
// Traced per row: row 0 steps 2+2+2+1 = 7 drones over 4 ticks, row 1 steps 3 over 4, row 2 steps 2
// over 4, row 3 steps 1 over 3, row 4 steps none, and row 5 steps 2 every tick with the cursor
// carried on.
constexpr std::int16_t kSchedule[kScheduleRows][kScheduleLength] = {
    {2, 2, 2, 1, -1},  {1, 1, 1, 0, -1},    {1, 0, 1, 0, -1},
    {0, 1, 0, -1, -1}, {0, -1, -1, -1, -1}, {2, -1, -1, -1, -1}};
// Indexed by drone count: 0 gives row 4 (none), 1 row 3, 2 row 2, 3 row 1, 4 to 6 the pairs row,
// and 7 row 0.
constexpr std::int16_t kRowByCount[kCarSlots] = {4, 3, 2, 1, kPairsRow, kPairsRow, kPairsRow, 0};

// The subtraction is done unsigned, so a wrapped counter still gives the short forward distance.
// For example, then = 0x7FFFFFFF and now = 0x80000004 give 5.
std::int32_t TicksSince(std::int32_t now, std::int32_t then)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(then));
}

// Stores the received state as the car's link reference, copies it into the live fields the
// physics and render use, and unpacks the packed bit word.
void CopyRemoteState(CarState& car, const RemoteCarState& remote)
{
    car.link_ticks = remote.ticks;
    car.link_time_scale = remote.time_scale;
    car.link_accel = remote.accel;
    car.link_vel = remote.vel;
    car.link_pos = remote.pos;
    car.link_ang_vel = remote.ang_vel;

    // Only a car that already has a pose blends toward the new one; its first state snaps at once.
    if (car.pose_valid != 0) {
        // Turn to the new attitude over the next 30 extrapolations, through the
        // nearer of the two signs of the received quaternion.
        Quaternion received = remote.quat;
        QuatAlign(car.link_quat, received);
        car.link_blend_count = kBlendSteps;
        // One thirtieth of the difference per extrapolation, so link_quat reaches the received
        // value after 30 steps. The sum is a plain linear blend with no normalisation.
        constexpr float kRate = 1.0f / static_cast<float>(kBlendSteps);
        car.link_quat_rate = {
            (received.w - car.link_quat.w) * kRate, (received.x - car.link_quat.x) * kRate,
            (received.y - car.link_quat.y) * kRate, (received.z - car.link_quat.z) * kRate};
    } else {
        QuatToMatrix(remote.quat, car.link_orient);
        std::copy(std::begin(car.link_orient), std::end(car.link_orient), car.render_orient);
        // A count of 1 with a zero rate makes the next extrapolation rebuild render_orient from
        // link_quat once.
        car.link_blend_count = 1;
        car.link_quat_rate = {};
        car.link_quat = remote.quat;
    }

    car.link_engine = remote.engine;
    car.link_tach = remote.tach;
    car.link_steer = remote.steer;
    std::copy(std::begin(remote.spin), std::end(remote.spin), car.link_spin);
    std::copy(std::begin(remote.susp_comp), std::end(remote.susp_comp), car.render_susp_comp);
    std::copy(std::begin(remote.susp_pos), std::end(remote.susp_pos), car.link_susp_pos);
    std::copy(std::begin(remote.susp_rate), std::end(remote.susp_rate), car.link_susp_rate);
    car.link_checkpoint = remote.checkpoint;
    car.link_lap = remote.lap;
    car.link_follower_laps = static_cast<std::uint8_t>(remote.follower_laps);
    car.link_bits = static_cast<std::int32_t>(remote.bits);
    car.link_state_bits = remote.state_bits;

    car.world_vel = car.link_vel;
    car.position = car.link_pos;
    car.ang_vel = car.link_ang_vel;
    car.tach = car.link_tach;
    car.steer_angle = car.link_steer;
    for (int i = 0; i < kWheelCount; ++i) {
        car.wheels[i].spin = car.link_spin[i];
        car.susp_comp[i] = remote.susp_comp[i];
    }
    car.engine_torque = static_cast<float>(car.link_engine);
    // Bit layout: 0..3 car model, 4..6 engine kind, 8 solid, 9 recovering, and 10..21 four 3-bit
    // surface classes stored from wheel 3 down to wheel 0. For example, 0x105 gives model 5,
    // engine 0 and solid 1.
    const auto bits = static_cast<std::uint32_t>(car.link_bits);
    const auto field = [bits](int shift, std::uint32_t mask) {
        return static_cast<std::int16_t>((bits >> shift) & mask);
    };
    car.car_model = field(0, 15);
    car.engine_kind = field(4, 7);
    car.solid = static_cast<std::uint8_t>(field(8, 1));
    car.recovering = static_cast<std::uint8_t>(field(9, 1));
    car.surface_class[3] = field(10, 7);
    car.surface_class[2] = field(13, 7);
    car.surface_class[1] = field(16, 7);
    car.surface_class[0] = field(19, 7);
    car.state_bits = car.link_state_bits;
    car.step_scale = car.link_time_scale;
}

} // namespace

std::int16_t DroneScheduleRow(std::int16_t droneCount)
{
    // The count is clamped to 0..7, so a negative count steps no drones and more than 7 use row 0.
    return kRowByCount[std::clamp<std::int16_t>(droneCount, 0, kCarSlots - 1)];
}

void ApplyRemoteCarStates()
{
    ProcessLinkMessages(true);
    for (int slot = 0; slot < kCarSlots; ++slot) {
        CarState& car = gCarState[slot];
        RemoteCarState& remote = gRemoteCarState[slot];
        // Skipped: dead cars, drones simulated on this cabinet, the local car, and slots with no
        // new state since the last copy.
        if (car.live == 0 || car.drone_here != 0 || slot == gLocalSlot || remote.fresh == 0) {
            continue;
        }
        // The copy and the clearing of fresh run at interrupt level 0; the previous level is
        // restored afterwards.
        const int old = SetInterruptLevel(0);
        CopyRemoteState(car, remote);
        remote.fresh = 0;
        // From now on, received states blend in rather than snap.
        car.pose_valid = 1;
        SetInterruptLevel(old);
    }
    // Speeds are derived for every car not simulated here, live or not. The speedometer is the
    // mean spin of wheels 2 and 3 (the rear pair) converted to mph.
    for (int slot = 0; slot < kCarSlots; ++slot) {
        CarState& car = gCarState[slot];
        if (slot == gLocalSlot || car.drone_here != 0) {
            continue;
        }
        car.speed = std::sqrt(Dot(car.render_vel, car.render_vel));
        car.speedo =
            static_cast<float>((static_cast<double>(car.wheels[2].spin) + car.wheels[3].spin) *
                               0.5 * kMphPerFootPerSecond);
    }
}

void ExtrapolateCar(CarState& car, float seconds)
{
    // For example, at 2.5 s the car sits where 2 s of its last velocity would take it, at
    // kParkedHeight, with its blend stopped.
    if (seconds > kParkAfterSeconds) {
        // Nothing heard for too long: parked out of sight and out of every contact.
        car.render_vel = {};
        car.render_pos = {car.link_pos.x + kParkAfterSeconds * car.link_vel.x,
                          car.link_pos.y + kParkAfterSeconds * car.link_vel.y, kParkedHeight};
        car.link_quat_rate = {};
        car.link_blend_count = 0;
        QuatToMatrix(car.link_quat, car.render_orient);
        return;
    }
    car.render_vel = car.link_vel;
    // Position is linear from the reference; the attitude changes only while blend steps remain.
    car.render_pos = car.link_pos + car.link_vel * seconds;
    if (car.link_blend_count > 0) {
        --car.link_blend_count;
        car.link_quat = {
            car.link_quat.w + car.link_quat_rate.w, car.link_quat.x + car.link_quat_rate.x,
            car.link_quat.y + car.link_quat_rate.y, car.link_quat.z + car.link_quat_rate.z};
        QuatToMatrix(car.link_quat, car.render_orient);
    }
}

void ExtrapolateCars(std::int32_t ticks)
{
    for (CarState& car : gCarState) {
        if (car.live != 0) {
            // Seconds are the ticks since the reference, times 10 us, times the sender's time
            // scale; 500 ticks at scale 1 give 5 ms.
            ExtrapolateCar(car, static_cast<float>(TicksSince(ticks, car.link_ticks)) *
                                    kSecondsPerTick * car.link_time_scale);
        }
    }
}

void StepCar(std::int16_t slot, std::int32_t ticks)
{
    // Out-of-range slots, including -1, are ignored.
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[slot];
    // The last step time is updated before the clamp, so a long gap gives one 100 ms step, not
    // several. A drone stepped every fourth 5 ms tick gets 2000 ticks, or 20 ms.
    const std::int32_t elapsed = TicksSince(ticks, car.last_step_ticks);
    car.last_step_ticks = ticks;
    const float raw =
        std::clamp(static_cast<float>(elapsed) * kSecondsPerTick, kShortestStep, kLongestStep);
    const double surface = 1.0 + kSurfaceSpeedStep * car.surface_speed[0];
    // step_scale multiplies surface speed, the car's time_scale and its drone time factor; step_dt
    // is the clamped raw step times this scale.
    car.step_scale =
        static_cast<float>(surface * (static_cast<double>(car.time_scale) * car.drone_time_factor));
    car.step_dt = raw * car.step_scale;

    const bool local = slot == gLocalSlot;
    // A negative place_state means the car is driving freely; zero or above means it is being
    // placed.
    if (car.place_state < 0) {
        if (car.simulated == 0) {
            return;
        }
        // Cars other than the local one are drones here, so their driving is computed before the
        // physics.
        if (!local) {
            DroneStep(car);
        }
        CarPhysicsStep(car);
        if (local) {
            UpdateSounds(true, false);
        }
        if (CarNeedsStateSend(slot)) {
            PackCarState(slot, ticks);
        }
        return;
    }
    // A camera sequence holds the local car in place of its flight.
    if (local && gScriptedCamera != 0) {
        SpecialCameraMode(kScriptedCameraHold);
    } else {
        // While place_state is 0 the car's state is sent every step, without the due check used
        // when driving.
        if (car.place_state == 0) {
            PackCarState(slot, ticks);
        }
        UpdateMotionRecord(car);
    }
    if (local) {
        UpdateSounds(false, false);
    }
}

void StepLocalCar(std::int32_t ticks)
{
    CarState& car = gCarState[gLocalSlot];
    // The accelerator is copied in every mode, but the steering only in race mode, so during the
    // countdown ctl_steer keeps its value.
    car.accelerator = gAccelerator.load(std::memory_order_relaxed);
    if (gGameMode == kModeRace) {
        car.ctl_steer = static_cast<std::int16_t>(kWheelToSteer *
                                                  gWheelPosition.load(std::memory_order_relaxed));
    }
    StepCar(gLocalSlot, ticks);
}

void StepDrones(std::int32_t ticks)
{
    const std::int16_t row = std::clamp<std::int16_t>(gDroneScheduleRow, 0, kScheduleRows - 1);
    const bool pairs = row == kPairsRow;
    // Advancing to the -1 marker, or out of range, restarts the row. Non-pairs rows also restart
    // the cursor, so each cycle begins at the first drone.
    gDroneSchedulePos = static_cast<std::int16_t>(gDroneSchedulePos + 1);
    if (gDroneSchedulePos < 0 || gDroneSchedulePos >= kScheduleLength ||
        kSchedule[row][gDroneSchedulePos] == -1) {
        gDroneSchedulePos = 0;
        if (!pairs) {
            gDroneCursor = 0;
        }
    }
    const std::int16_t n = kSchedule[row][gDroneSchedulePos];
    for (std::int16_t i = 0; i < n; ++i) {
        // In the pairs row with 5 drones this gives 0,1 then 2,3 then 4,0 then 1,2, and so on.
        if (gDroneCursor < 0 || gDroneCursor >= gLocalDroneCount) {
            // Past the list: round again (the pairs row walks it in turn).
            gDroneCursor = 0;
        }
        // With no local drones, nothing is indexed.
        if (gLocalDroneCount <= 0) {
            return;
        }
        const std::int16_t slot = gLocalDrones[gDroneCursor];
        StepCar(slot, ticks);
        if (CarSoundUpdateDue()) {
            UpdateSurfaceSoundFlags(slot);
        }
        gDroneCursor = static_cast<std::int16_t>(gDroneCursor + 1);
    }
}

void SimTick()
{
    UpdateLinkStatus();
    SampleCabinetInputs();
    UpdateLinkGroup(kLinkGroupAgreement, -1);
    BroadcastRaceSettings();

    // The clock is cut to 32 bits; every difference goes through TicksSince, so the wrap is
    // harmless.
    const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(SimTimeTicks()));
    gWheelPosition.store(UpdateWheelPosition(), std::memory_order_relaxed);
    static_cast<void>(ReadSwitchWord0());

    if (gGameMode == kModeRace || gGameMode == kModeRaceCountdown || gDemoRace != 0) {
        // With the race not yet running, inputs are still sampled, but no car moves.
        if (gRaceRunning == 0) {
            return;
        }
        ApplyRemoteCarStates();
        ExtrapolateCars(t);
        StepLocalCar(t);
        StepDrones(t);
        UpdateSounds(true, gDemoRace == 0 || gRaceSoundsEnabled == 0);
        return;
    }
    // Outside a race, states are received and thrown away, so none from before the race is applied
    // once it starts.
    ProcessLinkMessages(true);
    for (RemoteCarState& remote : gRemoteCarState) {
        remote.fresh = 0;
    }
}

} // namespace cvn
