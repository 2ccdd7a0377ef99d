#pragma once
// The attract sequence (GameMode 0): which of the 32 attract pages shows and
// for how long, the radio button's hold and skip, the attract music, the
// name-entry page of a new high score, the start of a game, and in linked
// play the wait page while another cabinet is in track select.
//
// Kept from the arcade: nothing runs, not even the start, until the link group
// is settled; after page 27 page 1 follows unchecked; the rare pages show only
// in every fifth cycle; the phase survives from game to game.

#include "game/frontend/kit/AttractState.h"

#include <cstdint>

namespace cvn {

// Radio station of the first attract music.
inline constexpr std::uint8_t kAttractMusicBase = 8;

void ResetAttract();
// The GameMode 0 handler.
void UpdateAttract();
void ShowAttractPage(std::int32_t phase, bool show);
// The attract race of the current page; track -1 takes the next of the rotation.
bool RunAttractRace(bool show, bool hud, std::int32_t track);
// Another cabinet of the same tournament state is in track select.
[[nodiscard]] bool IsLinkedGameWaiting();
[[nodiscard]] bool IsGameStartRequested();
void NextAttractMusic();

} // namespace cvn
