#pragma once
// Game state that the shell reads as well: the configuration saves the game's
// current car colour and normalises names over the game's name alphabet.

#include <cstdint>
#include <string>

namespace cvn {

// The 39 characters allowed in high-score names.
extern const std::string NameAlphabet;

// The local player's car colour (a CarColor); the game sets it from the
// configuration when it initialises its state and car select changes it.
extern uint8_t gCarColour;

// Set once the game has taken its settings from the configuration. Until then a
// save keeps the configuration's own car colour instead of the still-unset global.
extern bool gGameSettingsApplied;

// The select screens' choices that the race reads too: the chosen track is
// raced mirrored (1), and the local player races alone without waiting for the
// linked players (1).
extern int32_t gMirrorTrack;
extern uint8_t gSoloRace;

// Back to the state before the game started (for tests).
void ResetGameShared();

} // namespace cvn
