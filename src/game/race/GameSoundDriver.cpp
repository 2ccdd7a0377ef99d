#include "game/race/GameSoundDriver.h"

namespace cvn {

// STAND-IN for the game's car sound driver: it keeps no sound records yet,
// so a car set-up has nothing to clear.
void ResetCarSounds(std::int32_t) {}

// STAND-IN for the game's car sound driver (see ResetCarSounds).
void ResetEffectSounds() {}

// STAND-IN for the game's car sound driver (see ResetCarSounds): no engine
// sound starts.
void StartEngineSounds() {}

// STAND-IN for the game's car sound driver (see ResetCarSounds).
void UpdateSounds(bool, bool) {}

// STAND-IN for the game's car sound driver (see ResetCarSounds): nothing is
// ever due.
bool CarSoundUpdateDue()
{
    return false;
}

// STAND-IN for the game's car sound driver (see ResetCarSounds).
void UpdateSurfaceSoundFlags(std::int16_t) {}

// STAND-IN for the game's car sound driver (see ResetCarSounds).
void ResetRoadReverb() {}

} // namespace cvn
