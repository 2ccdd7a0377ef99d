#include "game/race/GameSoundDriver.h"

namespace cvn {

// STAND-IN for the game's car sound driver: it keeps no sound records yet,
// so a car set-up has nothing to clear.
void ResetCarSounds(std::int32_t) {}

// STAND-IN for the game's car sound driver (see ResetCarSounds).
void ResetEffectSounds() {}

} // namespace cvn
