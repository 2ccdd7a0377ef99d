#pragma once
// The game side of the car sounds: engine, tyres, impacts and road reverb,
// driven from the race set-up, the simulation tick and the car placement.

#include "core/GameVector.h"

#include <cstdint>
#include <vector>

namespace cvn {

// Clears the car's tyre and wheel sound records.
void ResetCarSounds(std::int32_t slot);
// Clears the impact, scrape and bump sounds of the local car.
void ResetEffectSounds();
// The viewed car's engine starts (race set-up).
void StartEngineSounds();
// Once per simulation tick, and from the local car's step.
void UpdateSounds(bool racing, bool skip);
// The tyre sounds are due this tick.
[[nodiscard]] bool CarSoundUpdateDue();
// A drone's skid and smoke bits from its tyres.
void UpdateSurfaceSoundFlags(std::int16_t slot);
// The road reverb back to none (a car is placed).
void ResetRoadReverb();
// The road reverb flag (car select sets 2).
void SetRoadReverb(std::uint8_t flag);
// A track item's positional sound emitter (render axes).
void AddSoundSource(std::uint16_t word, const Vec3& position, float radius);
// The hit sound of a track item struck by the car.
void PlayObjectHitSound(std::int32_t item, std::int16_t slot);
// The level (0..255) of one of the car's four tyre squeal groups: 0 and 1
// lateral (wheels 1 and 3, wheels 0 and 2), 2 and 3 longitudinal (wheels 0
// and 1, wheels 2 and 3).
[[nodiscard]] std::int32_t SquealGroupLevel(std::int16_t slot, int group);

// STAND-IN records of the sound driver calls above, and the squeal level
// every group reports, until the sound driver comes.
struct SoundSourceCall
{
    std::uint16_t word;
    Vec3 position;
    float radius;
};
struct ObjectHitSoundCall
{
    std::int32_t item;
    std::int16_t slot;
};
struct GameSoundDriverStandIn
{
    std::vector<SoundSourceCall> sources;
    std::vector<ObjectHitSoundCall> hit_sounds;
    std::uint8_t road_reverb = 0;
    std::int32_t squeal_level = 255;
};
GameSoundDriverStandIn& GetGameSoundDriverStandIn();
void ResetGameSoundDriverStandIn();

} // namespace cvn
