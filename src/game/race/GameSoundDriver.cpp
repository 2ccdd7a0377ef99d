#include "game/race/GameSoundDriver.h"

namespace cvn {
namespace {

GameSoundDriverStandIn gStandIn;

} // namespace

GameSoundDriverStandIn& GetGameSoundDriverStandIn()
{
    return gStandIn;
}

void ResetGameSoundDriverStandIn()
{
    gStandIn = GameSoundDriverStandIn{};
}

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

// STAND-IN for the road reverb of the car sounds: the flag is only recorded.
void SetRoadReverb(std::uint8_t flag)
{
    gStandIn.road_reverb = flag;
}

// STAND-IN for the positional sound emitters: each call is recorded.
void AddSoundSource(std::uint16_t word, const Vec3& position, float radius)
{
    gStandIn.sources.push_back({word, position, radius});
}

// STAND-IN for the track item hit sounds: each call is recorded.
void PlayObjectHitSound(std::int32_t item, std::int16_t slot)
{
    gStandIn.hit_sounds.push_back({item, slot});
}

// STAND-IN for the tyre squeal levels: every group reports the settable level
// (full strength unless a test changes it).
std::int32_t SquealGroupLevel(std::int16_t, int)
{
    return gStandIn.squeal_level;
}

} // namespace cvn
