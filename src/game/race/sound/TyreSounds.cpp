// The viewed car's tyre sounds: one rolling loop by the surface under its
// front-right and rear-right wheels (road, surface classes 1 and 2, in the
// air), the wind loop, and four squeal loops graded from the tyre forces,
// which also set every car's skid-mark and smoke bits.
//
// Kept from the arcade: the slip of a group is truncated to 16 bits (a huge
// force wraps and reads as no slip); the squeal grading divides each term on
// its own, truncating toward zero, so group 3, whose thresholds descend, always
// sounds at its top pitch and level; a fading squeal takes its smoke bits from
// the level before the step.

#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/sound/SoundDriverState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cvn {
namespace {

// Values of a wheel's surface_class that the tyre sounds react to. Only the front-right and
// rear-right entries (indices 0 and 2) are read.
constexpr std::int16_t kAirborne = 6;
constexpr std::int16_t kRoughClass1 = 1;
constexpr std::int16_t kRoughClass2 = 2;
constexpr int kFrontRight = 0;
constexpr int kRearRight = 2;

// The fixed-word twins of the looped sounds: loops 4..7.
constexpr int kRoadLoop = 0;
// Twin indices for UpdateLoopSoundTwin. RollingLoop maps tyre_loop states to them: road to 0,
// class 1 to 1, class 2 to 3. Loop 2, the wind, runs beside whichever rolling loop plays.
constexpr int kClass1Loop = 1;
constexpr int kWindLoop = 2;
constexpr int kClass2Loop = 3;

// gLaunchState steps: 1 sends the launch word once and moves to 2; 3 sends the landing word and
// returns to 0.
constexpr std::uint16_t kLaunchWord = 0x8086;
constexpr std::uint16_t kLandingWord = 0x8087;
constexpr std::uint16_t kClass2StartWord = 0x8096;
constexpr std::int16_t kLaunchStart = 1;
constexpr std::int16_t kLaunchSent = 2;
constexpr std::int16_t kLandingStart = 3;

// Wind level is gViewedSpeedSq >> 10 capped at 336; for example 200000 gives 195. Rolling pitch is
// the speed clamped to 256..1023.
constexpr std::uint16_t kWindPitch = 1024;
constexpr std::int32_t kMaxWindLevel = 336;
constexpr std::int32_t kMinRollPitch = 256;
constexpr std::int32_t kMaxRollPitch = 1023;
constexpr std::int32_t kMaxRollLevel = 896;

// Cleared together whenever the car is not on rough ground above the smoke speed.
constexpr std::uint32_t kSkidAndSmokeBits =
    kSmokeBits | kWheelSkidBits[0] | kWheelSkidBits[1] | kWheelSkidBits[2] | kWheelSkidBits[3];
constexpr float kSmokeSpeed = 10.0f;

// A released squeal loses 32 level per update. Each threshold band adds up to 63 level, so graded
// levels run from 1 to about 253 above a pitch of 800.
constexpr std::int32_t kSquealFade = 32;
constexpr std::int32_t kSquealLevelStep = 63;
constexpr std::int32_t kSquealBasePitch = 800;

enum class SlipMeasure : std::uint8_t
{
    LateralMax,
    LongMax,
    LongSum,
};

// masks[m] is set while the squeal level exceeds smoke_levels[m] and cleared otherwise; the two
// masks are judged separately.
struct SquealGroup
{
    SlipMeasure measure;
    int wheel_a;
    int wheel_b;
    std::int32_t thresholds[5];
    std::int32_t top_pitch;
    std::int32_t smoke_levels[2];
    std::uint32_t masks[2];
};

// Group g drives squeal loop g. The groups measure the lateral force of wheels 1 and 3, the
// lateral force of wheels 2 and 0, the larger longitudinal force of wheels 0 and 1, and the summed
// longitudinal force of wheels 3 and 2.
constexpr SquealGroup kSquealGroups[kSquealGroupCount] = {
    {SlipMeasure::LateralMax,
     1,
     3,
     {1500, 1700, 1900, 2200, 2600},
     1240,
     {160, 250},
     {kWheelSkidBits[1] | kWheelSkidBits[3], kWheelSmokeBits[3]}},
    {SlipMeasure::LateralMax,
     2,
     0,
     {1500, 1700, 1900, 2200, 2600},
     1240,
     {160, 250},
     {kWheelSkidBits[0] | kWheelSkidBits[2], kWheelSmokeBits[2]}},
    {SlipMeasure::LongMax,
     0,
     1,
     {800, 975, 1250, 1325, 1500},
     1340,
     {128, 250},
     {kWheelSkidBits[0] | kWheelSkidBits[1], kWheelSmokeBits[0] | kWheelSmokeBits[1]}},
    {SlipMeasure::LongSum,
     3,
     2,
     {2400, 2225, 2050, 1875, 1700},
     1140,
     {120, 190},
     {kWheelSkidBits[2] | kWheelSkidBits[3], kWheelSmokeBits[2] | kWheelSmokeBits[3]}},
};

// |int(v)| of a speed in mph.
std::int32_t WholeAbs(float v)
{
    return std::abs(WholeNumber(v));
}

std::int32_t Slip(const CarState& car, const SquealGroup& group)
{
    const Wheel& a = car.wheels[group.wheel_a];
    const Wheel& b = car.wheels[group.wheel_b];
    switch (group.measure) {
    case SlipMeasure::LateralMax:
        return Truncate16(std::max(std::fabs(a.lateral_force), std::fabs(b.lateral_force)));
    case SlipMeasure::LongMax:
        return Truncate16(std::max(std::fabs(a.long_force), std::fabs(b.long_force)));
    case SlipMeasure::LongSum:
        return Truncate16(std::fabs(a.long_force) + std::fabs(b.long_force));
    }
    return 0;
}

// With group 0 at level 200: 200 > 160 sets the skid bits of wheels 1 and 3, and 200 <= 250 clears
// the smoke bit of wheel 3.
void SetSmokeMasks(CarState& car, const SquealGroup& group, std::int32_t level)
{
    for (int m = 0; m < 2; ++m) {
        if (level > group.smoke_levels[m]) {
            car.state_bits |= group.masks[m];
        } else {
            car.state_bits &= ~group.masks[m];
        }
    }
}

// The squeal's pitch and level for a slip at or above the group's first
// threshold: graded linearly between the thresholds it lies between.
void GradeSqueal(const SquealGroup& group, std::int32_t slip, SquealRecord& record)
{
    // The slip is capped at the last threshold. v counts the thresholds 1..4 lying below it,
    // capped at 3 so t[v + 1] stays in range. Group 0 at slip 2000: v = 2, a = 110, span = 300,
    // pitch = 220 + 733 - 696 + 800 = 1057, level = 126 + 420 - 399 + 1 = 148. At slip 2600 or
    // more: v = 3, pitch 1240, level 253.
    const std::int32_t* t = group.thresholds;
    const std::int32_t l = std::min(slip, t[4]);
    int v = 0;
    for (int k = 1; k <= 4; ++k) {
        v += t[k] < l ? 1 : 0;
    }
    v = std::min(v, 3);
    const std::int32_t a = (group.top_pitch - kSquealBasePitch) >> 2;
    const std::int32_t span = t[v + 1] - t[v];
    record.pitch = v * a + l * a / span - t[v] * a / span + kSquealBasePitch;
    record.level =
        v * kSquealLevelStep + l * kSquealLevelStep / span - t[v] * kSquealLevelStep / span + 1;
}

bool Rough(std::int16_t surface)
{
    return surface == kRoughClass1 || surface == kRoughClass2;
}

void StopTwin(int twin)
{
    UpdateLoopSoundTwin(twin, 0, 0);
}

// The rolling loop that plays in a tyre state (none in the air).
int RollingLoop(std::int32_t state)
{
    switch (state) {
    case kTyreOnRoad:
        return kRoadLoop;
    case kTyreOnClass1:
        return kClass1Loop;
    case kTyreOnClass2:
        return kClass2Loop;
    default:
        return -1;
    }
}

// Stops the rolling loop of the current state unless it is `keep`.
void StopRollingLoop(int keep)
{
    // The air state has no rolling loop, so nothing is stopped there. The loop about to be reused
    // is left running.
    const int loop = RollingLoop(gSoundDriver.tyre_loop);
    if (loop >= 0 && loop != keep) {
        StopTwin(loop);
    }
}

void UpdateRolling(const CarState& car)
{
    const std::int32_t speed = WholeAbs(car.speedo);
    // The wind is silent unless speedo is positive.
    const std::int32_t windLevel =
        car.speedo > 0.0f ? std::min(gViewedSpeedSq >> 10, kMaxWindLevel) : 0;
    UpdateLoopSoundTwin(kWindLoop, kWindPitch, windLevel);
    const auto pitch = static_cast<std::uint16_t>(std::clamp(speed, kMinRollPitch, kMaxRollPitch));
    const std::int32_t level =
        std::min<std::int32_t>(static_cast<std::int16_t>(gViewedSpeedSq >> 8), kMaxRollLevel);
    const std::int16_t* surface = car.surface_class;
    // Class 1 wins when the two wheels sit on different rough classes. Its pitch follows twice the
    // speed and its level 1.5 times the speed; at speed 200 that gives pitch 400 and level 300.
    if (surface[kFrontRight] == kRoughClass1 || surface[kRearRight] == kRoughClass1) {
        StopRollingLoop(kClass1Loop);
        const std::int32_t twice = WholeAbs(2.0f * car.speedo);
        UpdateLoopSoundTwin(
            kClass1Loop,
            static_cast<std::uint16_t>(std::clamp(twice, kMinRollPitch, kMaxRollPitch)),
            std::clamp((speed >> 1) + speed, 0, kMaxRollLevel));
        gSoundDriver.tyre_loop = kTyreOnClass1;
    } else if (surface[kFrontRight] == kRoughClass2 || surface[kRearRight] == kRoughClass2) {
        StopRollingLoop(kClass2Loop);
        // The class 2 start word goes out only on entering that state, not on every update within
        // it.
        if (gSoundDriver.tyre_loop != kTyreOnClass2) {
            SendSoundCommand(kClass2StartWord);
        }
        UpdateLoopSoundTwin(kClass2Loop, pitch, level);
        gSoundDriver.tyre_loop = kTyreOnClass2;
    } else {
        StopRollingLoop(kRoadLoop);
        UpdateLoopSoundTwin(kRoadLoop, pitch, level);
        gSoundDriver.tyre_loop = kTyreOnRoad;
    }
}

} // namespace

void UpdateTyreSounds(bool racing, bool skip)
{
    const std::int16_t slot = ViewedSoundSlot();
    CarState& car = gCarState[slot];
    // The reset runs even when skip is set. It puts tyre_loop back to road and silences the viewed
    // car's loops and squeals.
    if (!racing || car.crashed != 0) {
        ResetCarSounds(slot);
        return;
    }
    if (skip) {
        return;
    }
    if (gLaunchState == kLaunchStart) {
        SendSoundCommand(kLaunchWord);
        gLaunchState = kLaunchSent;
    } else if (gLaunchState == kLandingStart) {
        SendSoundCommand(kLandingWord);
        gLaunchState = 0;
    }
    // Only both wheels in the air count as airborne here. Unlike UpdateRolling, the wind level
    // here does not drop to 0 for a non-positive speedo.
    if (car.surface_class[kFrontRight] == kAirborne && car.surface_class[kRearRight] == kAirborne) {
        StopRollingLoop(-1);
        UpdateLoopSoundTwin(kWindLoop, kWindPitch, std::min(gViewedSpeedSq >> 10, kMaxWindLevel));
        gSoundDriver.tyre_loop = kTyreAirborne;
        ResetWheelSounds(slot);
        return;
    }
    UpdateRolling(car);
    // Surface flags and squeals are refreshed here only for the viewed car.
    UpdateSurfaceSoundFlags(slot);
}

// Serves any car slot; an out-of-range slot is ignored.
void UpdateSurfaceSoundFlags(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    CarState& car = gCarState[slot];
    const std::int16_t* surface = car.surface_class;
    const bool rough = Rough(surface[kFrontRight]) || Rough(surface[kRearRight]);
    // Off rough ground, or at 10 mph or less, the skid and smoke bits are all cleared. The squeal
    // groups below can set them again on the same update.
    if (rough && car.speedo > kSmokeSpeed) {
        car.state_bits |= kSmokeBits;
    } else {
        car.state_bits &= ~kSkidAndSmokeBits;
    }
    const bool airborne = surface[kFrontRight] == kAirborne || surface[kRearRight] == kAirborne;
    // A rough surface, a single wheel in the air or gTimeUp clears every squeal record of the car,
    // without running the groups.
    if (rough || airborne || gTimeUp != 0) {
        ResetWheelSounds(slot);
        return;
    }
    // Every car gets its skid and smoke bits. Only the viewed car, when heard, drives the squeal
    // loops.
    const bool heard = slot == ViewedSoundSlot() && ViewedCarHeard();
    for (int g = 0; g < kSquealGroupCount; ++g) {
        const SquealGroup& group = kSquealGroups[g];
        SquealRecord& record = gSoundDriver.squeal[slot][g];
        const std::int32_t slip = Slip(car, group);
        // A record inactive below threshold is skipped entirely. Its final 0 level went out, if
        // heard, on the step that cleared it.
        if (slip < group.thresholds[0]) {
            if (!record.active) {
                continue;
            }
            const std::int32_t before = record.level;
            // Fading from level 100 gives 68, with smoke masks judged at 100. A level of 32 or
            // less clears the record and both masks at once.
            if (before <= kSquealFade) {
                record = {};
                car.state_bits &= ~(group.masks[0] | group.masks[1]);
            } else {
                record.level = before - kSquealFade;
                SetSmokeMasks(car, group, before);
            }
        } else {
            record.active = true;
            GradeSqueal(group, slip, record);
            SetSmokeMasks(car, group, record.level);
        }
        if (heard) {
            UpdateLoopSound(g, static_cast<std::uint16_t>(record.pitch), record.level);
        }
    }
}

// Only the squeal records and loops are reset here. The car's state bits are left as they are.
void ResetWheelSounds(std::int32_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    for (SquealRecord& record : gSoundDriver.squeal[slot]) {
        record = {};
    }
    if (slot == ViewedSoundSlot()) {
        for (int loop = 0; loop < kSquealGroupCount; ++loop) {
            UpdateLoopSound(loop, 0, 0);
        }
    }
}

void ResetCarSounds(std::int32_t slot)
{
    // tyre_loop is shared by all slots and is reset here for any slot. Only the viewed car's twins
    // are stopped.
    gSoundDriver.tyre_loop = kTyreOnRoad;
    if (slot == ViewedSoundSlot()) {
        for (int twin : {kClass1Loop, kRoadLoop, kClass2Loop, kWindLoop}) {
            StopTwin(twin);
        }
    }
    ResetWheelSounds(slot);
}

} // namespace cvn
