#pragma once
// Track select (GameMode 1): the game start that loads the select screens'
// assets, the 3D select room, and the per-frame choice of the track with the
// linked cabinets' joins, votes, voices and aligned countdowns.
//
// Kept from the arcade: a confirmation never counts in the first 1000 ms; the
// join and leave sounds go one per count step, 10 ms apart; the confirmation's
// leave sounds leave gJoinCount as it was; the radio button's TrackChoice
// carries the remaining time less 1000 ms; hurry voices play only outside
// track select. Clock differences are taken in unsigned 32 bits.
// Unlike the arcade: the first hurry voice's random index is capped at 6 (a draw of
// 32767 would give 7 and read past the table).

#include "scene/Blits.h"

#include <cstdint>
#include <memory>

namespace cvn {

inline constexpr std::uint8_t kOptionMode2 = 2;

inline constexpr std::int32_t kSelectTimerMs = 16000;

inline constexpr std::int16_t kSelectNotBegun = -1;

extern std::int16_t gShownTrack;
extern std::uint8_t gLastSolo;
extern std::int16_t gJoinCount;
extern std::uint16_t gVoteState;
extern std::uint32_t gSelectStartTime;
extern std::uint32_t gTrackChosenTime;
extern std::uint8_t gSelectNodePattern;
extern std::shared_ptr<Blit> gTrackSelectPanelHead;
extern std::uint32_t gVoiceTime;
extern std::uint32_t gHurryTime;
extern std::int32_t gHurryIndex;
extern std::uint8_t gVoiceResetPending;

// Starts the select assets' two load jobs and enters GameMode 1.
void BeginGame();
// The select room, once its assets are loaded.
void InitCarSelectScene();
// GameMode 1, once per frame after loading.
void UpdateTrackSelect();
void ShowTrackSelectPanel(bool show);
[[nodiscard]] std::uint16_t TallyTrackVotes(std::uint16_t previous);
// The agreed track's voice, or a hurry voice outside track select.
void CheckLinkedTrackChoices();
void SyncTrackSelectTimer();

// The low 32 bits of the game clock.
[[nodiscard]] std::uint32_t SelectClock();

// Every word to its program start (for tests).
void ResetTrackSelect();

} // namespace cvn
