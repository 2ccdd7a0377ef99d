#pragma once
// The attract sequence's words that other screens read: which page should show
// and which shows, the pages' durations, the cycle count and the wait page.
// The attract sequence (attract/Attract.cpp) writes them.

#include <array>
#include <cstdint>

namespace cvn {

inline constexpr int kAttractPhaseCount = 32;
inline constexpr std::int32_t kNameEntryPhase = 0;
inline constexpr std::int32_t kLoadingPhase = 29;
inline constexpr std::int32_t kWaitPhase = 30;
inline constexpr std::int32_t kNoAttractPhase = -1;
// The two pages that show a race with its HUD (and its sounds).
inline constexpr std::int32_t kHudRacePhase = 21;
inline constexpr std::int32_t kSecondHudRacePhase = 26;

// The page that should show (-1 none: the name entry is asked for).
extern std::int32_t gAttractPhase;
// The page that shows.
extern std::int32_t gAttractShownPhase;
extern std::array<std::int16_t, kAttractPhaseCount> gAttractDurations;
extern std::uint8_t gAttractCycle;
// Page 30 was entered for a linked node or a pending tournament start.
extern std::uint8_t gAttractWaitPage;
extern std::uint32_t gRadioDownTime;

} // namespace cvn
