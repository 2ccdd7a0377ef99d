// The sound driver's update: at most every 10 ms it places the listener on
// the viewed car (or the attract race's camera), runs the sound tasks the
// scheduler finds due, gives the nearest other cars their engine sounds and
// sets the road reverb.
//
// Kept from the arcade: angles and velocity words are truncated to 16 bits
// before the arctangent; the other cars are chosen by their squared distance in
// listener units (ties keep slot order); the road reverb is sent only when the
// road flags change, so the reset on placement leaves the last sent flags in
// place.

#include "game/race/sound/GameSoundDriver.h"

#include "audio/SoundCommands.h"
#include "core/FixedAngles.h"
#include "core/GameMode.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/sound/SoundDriverState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace cvn {

// The one driver state shared by this file, the impact code and the ambient code;
// ResetGameSoundDriver value-initializes it again.
SoundDriverState gSoundDriver{};
std::int16_t gLaunchState = 0;

namespace {

// UpdateSounds does nothing beyond collecting impacts until at least 10 ms have passed since
// gSoundDriver.clock.
constexpr std::int32_t kUpdateIntervalMs = 10;
// Ambient sources are updated only once GetTimerElapsed reports at least this much.
constexpr std::int32_t kAmbientAfterMs = 7001;
// How many other cars may sound at once; ResetSoundDriver picks 2 for a race and 4 for the attract
// race.
constexpr std::int32_t kRaceBudget = 2;
constexpr std::int32_t kAttractBudget = 4;
// Listener and other-car positions are render-axes coordinates times 128, cut to whole numbers.
constexpr float kListenerScale = 128.0f;
constexpr float kOrientScale = 16384.0f;
constexpr float kHeadingScale = 2.56f;
constexpr float kCarSpeedScale = 0.64f;
constexpr int kHeadingShift = 7;
// An other car is a candidate only when both its x and z offsets from the listener are at most
// 127999 listener units, a square of just under 1000 render units each way.
constexpr std::int64_t kOtherCarRange = 127999;
constexpr std::uint8_t kOtherCarScale = 80;
constexpr std::int32_t kMaxEngineTach = 9000;
constexpr std::int32_t kStartRpm = 250;
constexpr std::int32_t kStartLoad = 100;

// Per-slot car sound states: chosen is a mark that lasts only within one UpdateOtherCars run,
// between choosing and sending.
constexpr std::uint8_t kCarSilent = 0;
constexpr std::uint8_t kCarChosen = 1;
constexpr std::uint8_t kCarSounding = 2;

constexpr std::uint16_t kReverbLevelsWord = 0x8038;
constexpr std::uint16_t kReverbPresetWord = 0x803B;
constexpr std::uint16_t kRoadReverbPreset = 6;
// Only the top ten road-flag bits matter: bits 13 and 12 switch the two reverb levels on, and bits
// 9-8 and 7-6 lower them in steps of 2730.
constexpr std::uint16_t kRoadFlagsMask = 0xFFC0;
constexpr std::uint16_t kReverb1Bit = 0x2000;
constexpr std::uint16_t kReverb2Bit = 0x1000;
constexpr std::int32_t kReverbStep = 2730;

struct Listener
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int32_t speed;
    std::uint16_t heading;
    std::uint16_t velocity_heading;
};

// Multiplies, then WholeNumber turns NaN into 0 and clamps before truncating.
std::int32_t Scaled(float v, float scale)
{
    return WholeNumber(v * scale);
}

// In the attract race the position comes from the demo camera's eye, but the headings and speed
// still come from the viewed car. The velocity words are scaled by 2.56 and cut to 16 bits before
// the arctangent.
Listener PlaceListener()
{
    const CarState& car = gCarState[ViewedSoundSlot()];
    const Vec3 eye = gDemoRace != 0 ? gDemoListenerEye : SimToRender(car.render_pos);
    Listener l{};
    l.x = Scaled(eye.x, kListenerScale);
    l.y = Scaled(eye.y, kListenerScale);
    l.z = Scaled(eye.z, kListenerScale);
    const float* o = car.render_orient;
    l.heading = Atan2Fixed16(Truncate16(o[0] * kOrientScale), Truncate16(o[3] * kOrientScale));
    l.velocity_heading = Atan2Fixed16(Truncate16(car.render_vel.x * kHeadingScale),
                                      Truncate16(car.render_vel.y * kHeadingScale));
    l.speed = std::abs(WholeNumber(car.speedo));
    return l;
}

// The attract race sends no engine words. Once time is up the engine is sent as 0, 0. Otherwise
// the tach is made positive and capped, e.g. -9500 sends 9000.
void UpdateEngineSound()
{
    if (gDemoRace != 0) {
        return;
    }
    if (gTimeUp != 0) {
        SendEngineSound(0, 0);
        return;
    }
    const std::int32_t tach = std::abs(static_cast<std::int32_t>(gViewedTach));
    SendEngineSound(std::min(tach, kMaxEngineTach),
                    WholeNumber(gCarState[ViewedSoundSlot()].engine_torque));
}

void UpdateRoadReverb()
{
    const CarView& view = gCarView[ViewedSoundSlot()];
    // The top flag is copied on every call, even when the masked flags below are unchanged and
    // nothing is sent.
    gViewedRoadFlag = view.road_flags_top;
    const auto f = static_cast<std::uint16_t>(view.road_flags & kRoadFlagsMask);
    if (f == gSoundDriver.reverb_road_flags) {
        return;
    }
    std::int32_t level1 = 0;
    std::int32_t level2 = 0;
    if ((f & kReverb1Bit) != 0) {
        // E.g. f = 0x2100: bit 13 is set and (f >> 8) & 3 = 1, so level1 = 2 * 2730 = 5460; bit 12
        // is clear, so level2 stays 0.
        level1 = (3 - ((f >> 8) & 3)) * kReverbStep;
    }
    if ((f & kReverb2Bit) != 0) {
        level2 = (3 - ((f >> 6) & 3)) * kReverbStep;
    }
    // While wrong-way is active the two levels are sent in the opposite order.
    const bool swapped = gWrongWayActive != 0;
    SendSoundCommand2(kReverbLevelsWord, static_cast<std::uint16_t>(swapped ? level2 : level1),
                      static_cast<std::uint16_t>(swapped ? level1 : level2));
    // Stored so that the same flags are not sent again on later updates.
    gSoundDriver.reverb_road_flags = f;
}

void StopCarSound(int slot)
{
    StopSoundByKey(gCarSoundKeys[slot]);
    gSoundDriver.car_sound[slot] = kCarSilent;
}

// The budget's nearest cars that can be heard, nearest first (ties in slot order).
std::vector<int> NearestCars(const Listener& l)
{
    struct Candidate
    {
        int slot;
        std::int64_t distance_sq;
    };
    std::vector<Candidate> candidates;
    const std::int16_t viewed = ViewedSoundSlot();
    for (int slot = 0; slot < kCarSlots; ++slot) {
        const CarState& car = gCarState[slot];
        // Skips cars not live, out of the race, crashed or not racing. The viewed car is skipped
        // only outside the attract race, where the listener sits on it. Distance uses x and z
        // only.
        if (car.live == 0 || (slot == viewed && gDemoRace == 0) ||
            gCarView[slot].out_of_race != 0 || car.crashed != 0 || car.place_state != kRacing) {
            continue;
        }
        const Vec3 p = SimToRender(car.render_pos);
        const std::int64_t dx = std::int64_t{Scaled(p.x, kListenerScale)} - l.x;
        const std::int64_t dz = std::int64_t{Scaled(p.z, kListenerScale)} - l.z;
        if (std::llabs(dx) <= kOtherCarRange && std::llabs(dz) <= kOtherCarRange) {
            candidates.push_back({slot, dx * dx + dz * dz});
        }
    }
    // stable_sort keeps slot order among equal distances, so ties go to the lower slot.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance_sq < b.distance_sq; });
    std::vector<int> chosen;
    for (const Candidate& c : candidates) {
        if (static_cast<std::int32_t>(chosen.size()) >= gSoundDriver.other_car_budget) {
            break;
        }
        chosen.push_back(c.slot);
    }
    return chosen;
}

// Each velocity component is scaled by 0.64. The unsigned products still give the true squares
// modulo 2^32 for negative values. The heading is sent in its top 9 bits (0..511).
void SendOtherCarSound(int slot)
{
    const CarState& car = gCarState[slot];
    const Vec3 p = SimToRender(car.render_pos);
    const std::int32_t vx = Scaled(car.render_vel.x, kCarSpeedScale);
    const std::int32_t vy = Scaled(car.render_vel.y, kCarSpeedScale);
    const std::uint32_t speedSq = static_cast<std::uint32_t>(vx) * static_cast<std::uint32_t>(vx) +
                                  static_cast<std::uint32_t>(vy) * static_cast<std::uint32_t>(vy);
    const std::uint16_t heading = Atan2Fixed16(Truncate16(car.render_vel.y * kHeadingScale),
                                               Truncate16(car.render_vel.x * kHeadingScale));
    SendCarSound(gCarSoundKeys[slot], kOtherCarScale, Scaled(p.x, kListenerScale),
                 Scaled(p.z, kListenerScale), IntSqrt(speedSq),
                 static_cast<std::uint16_t>(heading >> kHeadingShift), car.tach,
                 WholeNumber(car.engine_torque));
}

// Chosen cars are first marked 1, so the stop loop silences only cars that sounded last time and
// were not chosen now. Then every chosen car is sent afresh and marked sounding. When not racing,
// every sounding car stops.
void UpdateOtherCars(bool racing, const Listener& l)
{
    if (!racing) {
        for (int slot = 0; slot < kCarSlots; ++slot) {
            if (gSoundDriver.car_sound[slot] == kCarSounding) {
                StopCarSound(slot);
            }
        }
        return;
    }
    const std::vector<int> chosen = NearestCars(l);
    for (int slot : chosen) {
        gSoundDriver.car_sound[slot] = kCarChosen;
    }
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (gSoundDriver.car_sound[slot] == kCarSounding) {
            StopCarSound(slot);
        }
    }
    for (int slot : chosen) {
        SendOtherCarSound(slot);
        gSoundDriver.car_sound[slot] = kCarSounding;
    }
}

} // namespace

std::int16_t ViewedSoundSlot()
{
    // An out-of-range viewed slot, e.g. -1, falls back to slot 0, so callers can index the records
    // directly.
    return gViewedSlot >= 0 && gViewedSlot < kCarSlots ? gViewedSlot : std::int16_t{0};
}

bool ViewedCarHeard()
{
    // Outside the attract race the viewed car is always heard; in it, only while race sounds are
    // enabled.
    return gDemoRace == 0 || gRaceSoundsEnabled != 0;
}

std::int32_t WholeNumber(float v)
{
    // The clamp to +-2e9 keeps the cast within int32; the cast then truncates toward zero, e.g.
    // -3.7 gives -3.
    constexpr float kLimit = 2.0e9f;
    return std::isnan(v) ? 0 : static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
}

std::int16_t Truncate16(float v)
{
    // Keeps the low 16 bits of the whole number, e.g. 40000 gives -25536.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(WholeNumber(v))));
}

// The budget depends on gDemoRace at the time of the call, so it must be set before this runs. The
// ambient list, impacts and scrape state are left as they are.
void ResetSoundDriver()
{
    gSoundDriver.clock = GameClockLow();
    gSoundDriver.car_sound.fill(kCarSilent);
    gSoundDriver.source_count = 0;
    gSoundDriver.other_car_budget = gDemoRace != 0 ? kAttractBudget : kRaceBudget;
    gSoundDriver.active_sources = 0;
}

void UpdateSounds(bool racing, bool skip)
{
    // Impacts are collected on every call, before the 10 ms gate, so force peaks between updates
    // still reach their slots.
    CollectImpacts();
    if (GameClockSince(gSoundDriver.clock) < kUpdateIntervalMs) {
        return;
    }
    gSoundDriver.clock = GameClockLow();
    const Listener l = PlaceListener();
    // The scheduler decides which tasks SoundDue reports before they are checked, and mode 1
    // afterwards adapts the rates.
    ScheduleSoundUpdates(2);

    if (SoundDue(SoundTask::Impact) && !skip) {
        UpdateImpactSounds(racing);
    }
    if (SoundDue(SoundTask::Tyre)) {
        // Tyres are the one task that still runs when skip is set; it receives skip itself.
        UpdateTyreSounds(racing, skip);
    }
    if (SoundDue(SoundTask::Engine) && !skip) {
        UpdateEngineSound();
        // The reverb follows the road only while the viewed car is racing; otherwise it is reset
        // once, because the reset clears gViewedRoadFlag.
        if (gCarState[ViewedSoundSlot()].place_state == kRacing) {
            UpdateRoadReverb();
        } else if (gViewedRoadFlag != 0) {
            ResetRoadReverb();
        }
    }
    if (SoundDue(SoundTask::Ambient) && !skip && GetTimerElapsed() >= kAmbientAfterMs) {
        UpdateAmbientSounds(l.x, l.y, l.z);
    }
    // Other cars are left as they are during the race countdown.
    if (SoundDue(SoundTask::OtherCars) && gGameMode != kModeRaceCountdown && !skip) {
        UpdateOtherCars(racing, l);
    }
    if (SoundDue(SoundTask::Listener) && !skip) {
        SetSoundListener(l.x, l.z, l.speed,
                         static_cast<std::uint16_t>(l.velocity_heading >> kHeadingShift),
                         static_cast<std::uint16_t>(l.heading >> kHeadingShift));
    }
    ScheduleSoundUpdates(1);
}

void StartEngineSounds()
{
    // The attract race starts no engine.
    if (gDemoRace == 0) {
        SendEngineSoundStart(kStartRpm, kStartLoad);
    }
}

void StopCarEngineSounds()
{
    StopEngineSounds();
}

void ResetRoadReverb()
{
    // The reverb preset word goes out before the levels are zeroed. reverb_road_flags is left
    // unchanged.
    const std::uint16_t preset[] = {kRoadReverbPreset};
    SendSoundWords(kReverbPresetWord, preset);
    SendSoundCommand2(kReverbLevelsWord, 0, 0);
    gViewedRoadFlag = 0;
}

void ResetGameSoundDriver()
{
    gSoundDriver = SoundDriverState{};
    gViewedRoadFlag = 0;
    gLaunchState = 0;
}

void SetRoadReverb(std::uint8_t flag)
{
    gViewedRoadFlag = flag;
}

std::int32_t SquealGroupLevel(std::int16_t slot, int group)
{
    // Guards both indexes, so any slot or group outside the table reads as silent.
    if (slot < 0 || slot >= kCarSlots || group < 0 || group >= kSquealGroupCount) {
        return 0;
    }
    return gSoundDriver.squeal[slot][group].level;
}

} // namespace cvn
