/*
 * Defines the per-node agreement arrays together with the track and car sync states and their
 * times. ResetAgreementBlock resets them all at once: groups back to kNoLinkGroup, values, times
 * and rounds to 0, both states to idle.
 */
#include "game/race/link/LinkAgreementBlock.h"

#include "game/race/link/LinkGroup.h"

#include <algorithm>
#include <iterator>

namespace cvn {

// Starts with every group at 255, the value ResetAgreementBlock writes through kNoLinkGroup.
std::int32_t gSyncGroup[8] = {255, 255, 255, 255, 255, 255, 255, 255};
std::int32_t gSyncValueA[8];
std::int32_t gSyncTime[8];
std::int32_t gSyncRound[8];
std::int32_t gSyncValueB[8];
std::uint8_t gSyncBehind = 0;
std::uint8_t gTrackSyncState = kSyncIdle;
std::uint8_t gCarSyncState = kSyncIdle;
std::int32_t gSyncSendTime = 0;
std::int32_t gSyncWaitStart = 0;

void ResetAgreementBlock()
{
    std::fill(std::begin(gSyncGroup), std::end(gSyncGroup),
              static_cast<std::int32_t>(kNoLinkGroup));
    std::fill(std::begin(gSyncValueA), std::end(gSyncValueA), 0);
    std::fill(std::begin(gSyncTime), std::end(gSyncTime), 0);
    std::fill(std::begin(gSyncRound), std::end(gSyncRound), 0);
    std::fill(std::begin(gSyncValueB), std::end(gSyncValueB), 0);
    gSyncBehind = 0;
    gTrackSyncState = kSyncIdle;
    gCarSyncState = kSyncIdle;
    gSyncSendTime = 0;
    gSyncWaitStart = 0;
}

} // namespace cvn
