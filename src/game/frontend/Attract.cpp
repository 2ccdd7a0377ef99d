#include "game/frontend/Attract.h"

#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/GameFlowGlobals.h"
#include "game/frontend/StandInCalls.h"
#include "game/frontend/StartServices.h"

namespace cvn {
namespace {

constexpr std::int32_t kFirstPageMs = 8000;

} // namespace

std::uint8_t gAttractWaitPage = 0;
std::function<void()> gAttractStandInStep;

// STAND-IN for the attract sequencer's frame (see the header).
void UpdateAttract()
{
    ++GetFrontendStandInFrames().attract;
    if (gAttractStandInStep) {
        gAttractStandInStep();
    }
}

// STAND-IN for the attract sequencer's reset (see the header): the words
// other modules read go back to the start of the sequence.
void ResetAttract()
{
    FrontendStandInCalls().emplace_back("ResetAttract");
    SetTimer(kFirstPageMs);
    gNameEntryActive = 0;
    ArmPedalStart(true);
    gDemoRace = 0;
    gAttractRaceRunning = 0;
    gAttractWaitPage = 0;
}

} // namespace cvn
