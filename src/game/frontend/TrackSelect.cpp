#include "game/frontend/TrackSelect.h"

#include "assets/AssetFolder.h"
#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/LoadJobs.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/StandInCalls.h"
#include "game/race/CarSets.h"
#include "game/race/link/LinkAgreementBlock.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr std::uint16_t kLoadingSound = 0x80d3;
// The attract sequence's duration of its loading page (999 s).
constexpr std::int32_t kLoadingPageMs = 999000;
constexpr LoadJobFlags kSelectJobFlags = kLoadTextures | kLoadModels | kLoadSizeStaging;
constexpr LoadJobFlags kColourJobFlags = kLoadTextures | kLoadSizeStaging;
constexpr std::uint16_t kTrackSelectMode = 1;
constexpr std::uint16_t kCarSelectMode = 2;

} // namespace

std::function<void()> gTrackSelectStandInStep;

void BeginGame()
{
    SendSoundCommand(kLoadingSound);
    SetTimer(kLoadingPageMs);
    std::vector<std::string> select = CarSetsForColour();
    select.emplace_back("SELECT");
    select.emplace_back("REFLECT");
    LoadJobService& jobs = GetLoadJobService();
    gSelectJobs[0] = jobs.Submit(std::move(select), kSelectJobFlags);
    const AssetFolder* folder = AssetFolder::Get();
    gSelectJobs[1] =
        jobs.Submit(AllCarSets(folder != nullptr && folder->DronesPresent()), kColourJobFlags);
    gGameMode = kTrackSelectMode;
}

// STAND-IN for the track select frame (see the header).
void UpdateTrackSelect()
{
    ++GetFrontendStandInFrames().track_select;
    if (gTrackSelectStandInStep) {
        gTrackSelectStandInStep();
    }
}

// STAND-IN for building the select room (see the header).
void InitCarSelectScene()
{
    FrontendStandInCalls().emplace_back("InitCarSelectScene");
}

// STAND-IN for the move on to car select (see the header): the car-select
// agreement is reset as car select's entry will (keeping the reported groups).
void EnterCarSelect()
{
    FrontendStandInCalls().emplace_back("EnterCarSelect");
    gCarSyncState = kSyncIdle;
    gTrackSyncState = kSyncAgreed;
    gSyncSendTime = 0;
    gSyncWaitStart = 0;
    gSyncBehind = 0;
    std::fill(std::begin(gSyncValueA), std::end(gSyncValueA), 0);
    std::fill(std::begin(gSyncTime), std::end(gSyncTime), 0);
    std::fill(std::begin(gSyncRound), std::end(gSyncRound), 0);
    std::fill(std::begin(gSyncValueB), std::end(gSyncValueB), 0);
    gGameMode = kCarSelectMode;
}

// STAND-IN for track select's voice of an agreed linked track and its pending
// sound reset (see the header): no voice, so nothing is ever pending.
std::uint8_t gVoiceResetPending = 0;
void CheckLinkedTrackChoices() {}

} // namespace cvn
