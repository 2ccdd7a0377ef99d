#pragma once
// Track select (GameMode 1): the game start that loads the select screens'
// assets, and the screen itself.
//
// STAND-IN for the track select screen, its 3D select room and the move on to
// car select: UpdateTrackSelect runs what a test scripts, InitCarSelectScene
// and EnterCarSelect record their call (EnterCarSelect enters GameMode 2).
// BeginGame is the real one.

#include <cstdint>
#include <functional>

namespace cvn {

// Starts the select assets' two load jobs and enters GameMode 1.
void BeginGame();
void UpdateTrackSelect();
void InitCarSelectScene();
void EnterCarSelect();

// What each UpdateTrackSelect frame does; empty does nothing.
extern std::function<void()> gTrackSelectStandInStep;

// STAND-IN for track select's voice of an agreed linked track, called every
// frame by the start prompt's join picture; the track select work provides it.
void CheckLinkedTrackChoices();
// STAND-IN (see above): a track was announced in attract mode; the sound
// reset follows.
extern std::uint8_t gVoiceResetPending;

} // namespace cvn
