// The sound driver's time slices: six accumulators against a 16-bit phase
// that moves 256 per update decide which sound tasks run, and each update
// after the first 16 raises an adaptation counter that shortens the intervals.
//
// Kept from the arcade: the accumulators are reloaded only when the phase wraps
// from 0xFF00, so an accumulator past 0xFFFF waits for the wrap; the ambient
// task starts with an increment of 0x10000 and so runs only once the adaptation
// has begun; the divisors are floored and the divisions truncate.

#include "game/race/sound/GameSoundDriver.h"
#include "game/race/sound/SoundDriverState.h"

#include "core/GameShared.h"

#include <algorithm>
#include <cmath>

namespace cvn {
namespace {

constexpr std::array<std::uint32_t, kSoundTaskCount> kStartIncrements = {0x618, 0x1249, 0x618,
                                                                         0x750, 0x750,  0x10000};
constexpr std::uint16_t kPhaseStep = 256;
constexpr std::uint16_t kLastPhase = 0xFF00;
constexpr std::int32_t kStartAdaptation = 64;
constexpr std::int32_t kMaxAdaptation = 2048;
constexpr std::int32_t kCountedSamples = 16;
constexpr std::uint32_t kFullCycle = 65536;
constexpr std::int32_t kEveryUpdate = 256;
constexpr std::int32_t kSlowest = 2;

enum ScheduleMode
{
    kScheduleStart = 0,
    kScheduleEnd = 1,
    kScheduleUpdate = 2,
};

std::int32_t Floored(double factor, std::int32_t e)
{
    return static_cast<std::int32_t>(std::floor(factor * e));
}

// The divisor of 65536 for each task at adaptation d (e = its new value).
std::array<std::int32_t, kSoundTaskCount> Divisors(std::int32_t d, std::int32_t e)
{
    const std::int32_t engine = d >= 384 ? kEveryUpdate : d < 3 ? kSlowest : Floored(0.67, e);
    const std::int32_t tyre = d > 1117 ? kEveryUpdate : d < 9 ? kSlowest : 23 * e / 100;
    const std::int32_t impact = d >= 390 ? kEveryUpdate : d < 4 ? kSlowest : Floored(0.66, e);
    const std::int32_t listener = d > 467 ? kEveryUpdate : d < 4 ? kSlowest : Floored(0.55, e);
    const std::int32_t ambient = d >= 100 ? (e / 2) / 25 : kSlowest;
    return {engine, tyre, impact, listener, listener, ambient};
}

void StartSchedule()
{
    SoundSchedule& s = gSoundDriver.schedule;
    s.samples = 0;
    s.adaptation = kStartAdaptation;
    s.due.fill(false);
    s.accumulator = kStartIncrements;
    s.increment = kStartIncrements;
    SelectAmbientSources(gTrackIndex);
}

void AdvanceSchedule()
{
    SoundSchedule& s = gSoundDriver.schedule;
    const std::uint16_t old = s.phase;
    s.phase = static_cast<std::uint16_t>(s.phase + kPhaseStep);
    if (old == kLastPhase) {
        s.accumulator = s.increment;
    }
    for (std::size_t i = 0; i < kSoundTaskCount; ++i) {
        s.due[i] = s.accumulator[i] < s.phase;
        if (s.due[i]) {
            s.accumulator[i] += s.increment[i];
        }
    }
}

void AdaptSchedule()
{
    SoundSchedule& s = gSoundDriver.schedule;
    if (s.samples < kCountedSamples) {
        ++s.samples;
        return;
    }
    const std::int32_t d = s.adaptation;
    const std::int32_t e = std::min(d + 1, kMaxAdaptation);
    s.adaptation = e;
    const auto divisors = Divisors(d, e);
    for (std::size_t i = 0; i < kSoundTaskCount; ++i) {
        // Every divisor is at least 2 for the counters reachable from 64.
        s.increment[i] = kFullCycle / static_cast<std::uint32_t>(std::max(divisors[i], 1));
    }
}

} // namespace

void ScheduleSoundUpdates(int mode)
{
    switch (mode) {
    case kScheduleStart:
        StartSchedule();
        break;
    case kScheduleUpdate:
        AdvanceSchedule();
        break;
    case kScheduleEnd:
        AdaptSchedule();
        break;
    default:
        break;
    }
}

bool SoundDue(SoundTask task)
{
    return gSoundDriver.schedule.due[static_cast<std::size_t>(task)];
}

bool CarSoundUpdateDue()
{
    return SoundDue(SoundTask::Tyre);
}

} // namespace cvn
