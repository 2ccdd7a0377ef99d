#pragma once
// The game side of the car sounds: what the race calls when a car is set up.

#include <cstdint>

namespace cvn {

// Clears the car's tyre and wheel sound records.
void ResetCarSounds(std::int32_t slot);
// Clears the impact, scrape and bump sounds of the local car.
void ResetEffectSounds();

} // namespace cvn
