#include "game/frontend/CarSelect.h"

#include "game/race/link/LinkAgreementBlock.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

std::uint32_t gEnterCalls = 0;

} // namespace

// STAND-IN for car select's entry: only the agreement block is reset as car
// select will (its own state and screen come with car select) and the call
// is recorded.
void EnterCarSelect()
{
    ++gEnterCalls;
    gCarSyncState = kSyncIdle;
    gTrackSyncState = kSyncAgreed;
    gSyncSendTime = 0;
    gSyncWaitStart = 0;
    gSyncBehind = 0;
    std::fill(std::begin(gSyncValueA), std::end(gSyncValueA), 0);
    std::fill(std::begin(gSyncTime), std::end(gSyncTime), 0);
    std::fill(std::begin(gSyncRound), std::end(gSyncRound), 0);
    std::fill(std::begin(gSyncValueB), std::end(gSyncValueB), 0);
}

std::uint32_t EnterCarSelectCalls()
{
    return gEnterCalls;
}

void ResetCarSelectStandIn()
{
    gEnterCalls = 0;
}

} // namespace cvn
