#pragma once
// The game mode: the word that selects the game's main-thread handler every
// frame, and its values.

#include <cstdint>

namespace cvn {

// Idle is valid but nothing enters it; a value above it is an error the mode
// machine reports.
enum GameMode : std::uint16_t
{
    kModeAttract = 0,
    kModeTrackSelect = 1,
    kModeCarSelect = 2,
    kModeRace = 3,
    kModeRaceOver = 4,
    kModeGameOver = 5,
    kModePostGame = 6,
    kModeRaceLoad = 7,
    kModeRaceStart = 8,
    kModeRaceCountdown = 9,
    kModeIdle = 10,
};

// The game mode word (kModeAttract .. kModeIdle). Read by the scene, the race,
// the link and the front end; written only by SetGameMode.
extern std::uint16_t gGameMode;

// The only writer of gGameMode. Its callers: the mode machine (GameModes,
// RaceFlow, TrackSelect, CarSelect, SubmitHighScore and ResetGame), the core
// reset (ResetGameShared), and the link's finish event (OnCarFinished), which
// ends the race with kModeRaceOver from the link message step of the mode
// machine's frame.
void SetGameMode(GameMode mode);

} // namespace cvn
