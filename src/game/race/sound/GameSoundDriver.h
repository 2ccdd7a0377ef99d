#pragma once
// The game side of the car sounds: a time-sliced driver inside the simulation
// step that places the listener, sends the engine words, drives the viewed
// car's tyre, impact, scrape and bump sounds, gives the nearest other cars
// their engine sounds, starts and stops the track's ambient sound sources and
// sets the road reverb. It talks to the audio side only through sound words.

#include "core/GameVector.h"

#include <cstdint>

namespace cvn {

// The viewed car's launch sound: 1 sends the launch word (then 2), 3 the
// landing word (then 0).
extern std::int16_t gLaunchState;

// Race load: the driver's clock, the other cars' sound states and the dynamic
// sources cleared; the other-car budget for this race.
void ResetSoundDriver();
// 0 at race start: the scheduler and the track's ambient list afresh; 2 at the
// start of each update: decides what is due; 1 at the end: adapts the rates.
void ScheduleSoundUpdates(int mode);
// From the simulation tick (1, skip) and the local car's step ((1, 0) while
// racing, (0, 0) while it is being placed). Runs at most every 10 ms.
void UpdateSounds(bool racing, bool skip);
// The tyre sounds are due in this update (the drones' smoke and skid bits
// follow it).
[[nodiscard]] bool CarSoundUpdateDue();
// A car's skid and smoke bits (and, for the viewed car, its squeal loops)
// from its tyres.
void UpdateSurfaceSoundFlags(std::int16_t slot);
// A positional sound source of a track item (word, render-axes position,
// radius); ignored once the table is full.
void AddSoundSource(std::uint16_t word, const Vec3& position, float radius);
// The viewed car hit a track item of this model (a model id table index) at
// this render-axes position: the item's class word from the hit's direction.
void PlayObjectHitSound(std::int16_t model, const Vec3& position, std::int16_t slot);
// Clears the car's tyre and wheel sound records (stopping the viewed car's).
void ResetCarSounds(std::int32_t slot);
// Clears the impact, scrape and bump sounds of the viewed car.
void ResetEffectSounds();
// The viewed car's engine starts (race set-up).
void StartEngineSounds();
// Every engine sound stops (race over).
void StopCarEngineSounds();
// The road reverb back to none (a car is placed); gViewedRoadFlag cleared.
void ResetRoadReverb();
// The road reverb flag, gViewedRoadFlag (car select sets 2).
void SetRoadReverb(std::uint8_t flag);
// The level (0..255) of one of the car's four tyre squeal groups: 0 and 1
// lateral (wheels 1 and 3, wheels 0 and 2), 2 and 3 longitudinal (wheels 0
// and 1, wheels 2 and 3); 0 for a slot or group out of range.
[[nodiscard]] std::int32_t SquealGroupLevel(std::int16_t slot, int group);

// Every record of the driver back to process start (for tests and the game
// reset).
void ResetGameSoundDriver();

} // namespace cvn
