#pragma once
// The select screens' agreement block: what each node reported in the
// current round of the track-select (event 262) and car-select (event 263)
// agreements. The link event handlers write it; the select screens run the
// rounds on it.

#include <cstdint>

namespace cvn {

// Agreement states.
inline constexpr std::uint8_t kSyncIdle = 0;
inline constexpr std::uint8_t kSyncWaiting = 1;
inline constexpr std::uint8_t kSyncExchanging = 2;
inline constexpr std::uint8_t kSyncAgreed = 3;

extern std::int32_t gSyncGroup[8];
extern std::int32_t gSyncValueA[8];
extern std::int32_t gSyncTime[8];
extern std::int32_t gSyncRound[8];
extern std::int32_t gSyncValueB[8];
extern std::uint8_t gSyncBehind;
extern std::uint8_t gTrackSyncState;
extern std::uint8_t gCarSyncState;
extern std::int32_t gSyncSendTime;
extern std::int32_t gSyncWaitStart;

// States, times and flag 0, every group 255, the other arrays 0 (track
// select's reset when its choice begins, and tests).
void ResetAgreementBlock();

} // namespace cvn
