#pragma once
// The game's mode machine: one main-thread state machine over gGameMode that
// leads a player from attract mode through track select, car select, the
// race load, the start countdown, the race, the results and game over back to
// attract mode. Every frame UpdateGameMode runs the link messages, the switch
// read, the heartbeat and the current mode's handler, then the blit
// animations and effect nodes every mode shares. A frame that changes the
// mode logs "Game mode {old} -> {new}".
//
// Kept from the arcade: mode 10 (idle) is valid and runs only the shared
// services; the radio station steps as an unsigned byte (255, 0, 1, .., 7, 0).
// Unlike the arcade: a mode above 10 throws std::runtime_error("Invalid game mode") and
// skips the shared services of that frame.

#include "core/GameMode.h"

namespace cvn {

// The frame road.
void UpdateGameMode();

// The race set up: the countdown timer, the radio lamp window, GameMode 9.
void EnterRaceCountdown();
// Radio, abort and lamps in GameModes 3 and 9.
void HandleRaceButtons();
void UpdateLiveCarInstances();
// GameMode 9 once every node is ready: the view lamps and the countdown.
void CheckRaceReady();

} // namespace cvn
