#pragma once
// The game side of the car sounds: engine, tyres, impacts and road reverb,
// driven from the race set-up, the simulation tick and the car placement.

#include <cstdint>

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

} // namespace cvn
