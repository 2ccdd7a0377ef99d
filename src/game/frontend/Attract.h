#pragma once
// The attract sequence (GameMode 0): which of the 32 attract pages shows and
// for how long, the radio button's hold and skip, the attract music, the
// name-entry page of a new high score, the start of a game, and in linked
// play the wait page while another cabinet is in track select.
//
// Kept from the arcade: nothing runs, not even the start, until the link group
// is settled; after page 27 page 1 follows unchecked; the rare pages show only
// in every fifth cycle; the phase survives from game to game.

#include <array>
#include <cstdint>

namespace cvn {

// Radio station of the first attract music.
inline constexpr std::uint8_t kAttractMusicBase = 8;

inline constexpr int kAttractPhaseCount = 32;
inline constexpr std::int32_t kNameEntryPhase = 0;
inline constexpr std::int32_t kLoadingPhase = 29;
inline constexpr std::int32_t kWaitPhase = 30;
inline constexpr std::int32_t kNoAttractPhase = -1;
// The two pages that show a race with its HUD (and its sounds).
inline constexpr std::int32_t kHudRacePhase = 21;
inline constexpr std::int32_t kSecondHudRacePhase = 26;

// The page that should show (-1 none: the name entry is asked for).
extern std::int32_t AttractPhase;
// The page that shows.
extern std::int32_t gAttractShownPhase;
extern std::array<std::int16_t, kAttractPhaseCount> AttractDurations;
extern std::uint8_t gAttractCycle;
// Page 30 was entered for a linked node or a pending tournament start.
extern std::uint8_t gAttractWaitPage;
extern std::uint32_t gRadioDownTime;

void ResetAttract();
// The GameMode 0 handler.
void UpdateAttract();
void ShowAttractPage(std::int32_t phase, bool show);
// The attract race of the current page; track -1 takes the next of the rotation.
bool RunAttractRace(bool show, bool hud, std::int32_t track);
// Another cabinet of the same tournament state is in track select.
[[nodiscard]] bool IsLinkedGameWaiting();
[[nodiscard]] bool IsGameStartRequested();
// Tournament play run by its controller's options (gOptionMode nonzero).
[[nodiscard]] bool IsControlledTournament();
void NextAttractMusic();

} // namespace cvn
