#pragma once
// The records of the game's sound driver, shared by its parts (scheduler,
// tyres, impacts, ambient sources, the driver itself). Simulation thread only.

#include "game/race/records/RaceState.h"

#include <array>
#include <cstdint>

namespace cvn {

// The scheduler's due flags, in this order.
enum class SoundTask : std::uint8_t
{
    Engine,
    Tyre,
    Impact,
    Listener,
    OtherCars,
    Ambient,
};
inline constexpr std::size_t kSoundTaskCount = 6;

struct SoundSchedule
{
    std::array<bool, kSoundTaskCount> due;
    std::array<std::uint32_t, kSoundTaskCount> accumulator;
    std::array<std::uint32_t, kSoundTaskCount> increment;
    std::uint16_t phase;
    std::int32_t adaptation;
    std::int32_t samples;
};

inline constexpr int kSquealGroupCount = 4;

struct SquealRecord
{
    std::int32_t level;
    std::int32_t pitch;
    bool active;
};

// The largest force a wheel (slots 0..3) or the body (slot 4) took within a
// short window, latched for the impact sounds.
struct ImpactSlot
{
    float magnitude;
    Vec3 vector;
    std::int32_t time;
    bool latched;
};
inline constexpr int kImpactSlots = 5;
inline constexpr int kBodyImpactSlot = 4;

inline constexpr int kMaxSoundSources = 19;

struct SoundSource
{
    std::uint16_t word;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int64_t radius_sq;
    bool active;
};

// The track's ambient sources (rows of the ambient table) of this race.
inline constexpr int kMaxAmbientSources = 8;

struct AmbientList
{
    std::array<std::uint8_t, kMaxAmbientSources> row;
    std::array<bool, kMaxAmbientSources> active;
    int count;
};

// Tyre loop states.
inline constexpr std::int32_t kTyreOnRoad = 0;
inline constexpr std::int32_t kTyreOnClass1 = 1;
inline constexpr std::int32_t kTyreOnClass2 = 2;
inline constexpr std::int32_t kTyreAirborne = 6;

struct SoundDriverState
{
    std::int32_t clock;
    std::int32_t other_car_budget;
    std::array<std::uint8_t, kCarSlots> car_sound;
    std::array<SoundSource, kMaxSoundSources> sources;
    int source_count;
    int active_sources;
    AmbientList ambient;
    SoundSchedule schedule;
    std::int32_t tyre_loop;
    SquealRecord squeal[kCarSlots][kSquealGroupCount];
    std::array<ImpactSlot, kImpactSlots> impacts;
    std::int32_t impact_time;
    std::int32_t scrape_state;
    std::int32_t scrape_time;
    std::uint16_t reverb_road_flags;
};

extern SoundDriverState gSoundDriver;

// The car the camera and the sounds follow (slot 0 when gViewedSlot is out of range).
[[nodiscard]] std::int16_t ViewedSoundSlot();
// The viewed car's sounds are heard: outside the attract race, or in the
// attract race that plays them.
[[nodiscard]] bool ViewedCarHeard();
[[nodiscard]] bool SoundDue(SoundTask task);
// A float as a 32-bit integer, truncated toward zero after clamping (NaN 0).
[[nodiscard]] std::int32_t WholeNumber(float v);
// The same, then truncated to 16 bits.
[[nodiscard]] std::int16_t Truncate16(float v);

// Parts of the update, each run when its flag is due.
void CollectImpacts();
void UpdateImpactSounds(bool racing);
void UpdateTyreSounds(bool racing, bool skip);
void UpdateAmbientSounds(std::int32_t lx, std::int32_t ly, std::int32_t lz);
void ResetWheelSounds(std::int32_t slot);
// The ambient list: the ambient table's rows of this track, all inactive.
void SelectAmbientSources(std::int16_t track);
void StopScrapeSound();

} // namespace cvn
