/*
 * Runs the attract sequence as a timed page cycle. ResetAttract sets the first page, cycle and
 * durations. On each GameMode 0 frame, UpdateAttract advances the phase when its timer ends, swaps
 * the page on screen through ShowAttractPage and runs that page's movie or demo race.
 * gAttractPhase is the page wanted and gAttractShownPhase the one showing. Results music, the
 * radio button, name entry and linked-game waits all act on that same phase and timer.
 */
#include "game/frontend/attract/Attract.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/InputAction.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/flow/GameModes.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/scores/HighScoreScreens.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceSetup.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "input/CabinetInputs.h"
#include "scene/Fog.h"

#include <algorithm>

namespace cvn {

std::int32_t gAttractPhase = 20;
std::int32_t gAttractShownPhase = kNoAttractPhase;
std::array<std::int16_t, kAttractPhaseCount> gAttractDurations{};
// Starts at 4, so the first wrap past page 27 makes cycle 5, which is the first rare cycle.
std::uint8_t gAttractCycle = 4;
std::uint8_t gAttractWaitPage = 0;
std::uint32_t gRadioDownTime = 0;

namespace {

constexpr std::array<std::int16_t, kAttractPhaseCount> kDurations{
    20, 20, 10, 20, 20, 20, 10, 5,  10, 8, 6,  20, 8,   20,  20, 20,
    8,  3,  10, 20, 10, 35, 8,  20, 18, 6, 35, 8,  999, 999, 15, 999};
constexpr std::int32_t kFirstPhase = 20;
constexpr std::int32_t kFirstPageMs = 8000;
constexpr std::uint8_t kFirstCycle = 4;
constexpr std::uint8_t kRareCycle = 5;
constexpr std::int32_t kLastCyclePhase = 27;
constexpr std::int32_t kMovie4Phase = 20;
constexpr std::int32_t kAdvertPhase = 9;
constexpr float kMovie4ClockLimit = 900000.0f;
constexpr std::int32_t kRadioHoldMs = 1000;
constexpr std::uint32_t kRadioSkipMs = 2001;
constexpr std::int32_t kBeforeTeamPhase = 5;
constexpr std::int64_t kEndMusicDelayMs = 3000;
constexpr std::int64_t kEndMusicMs = 23000;
constexpr std::uint16_t kResultsVoice = 0x8043;
constexpr std::uint16_t kDemoMusicEnd = 0x805d;
constexpr std::uint8_t kLastAttractMusic = 6;
constexpr std::int32_t kClearPageLamps = -1017; // lamp bits 0x3f8
constexpr std::int32_t kPageFogMode = 1;
constexpr std::uint8_t kQuickTournamentOption = 2;

std::int64_t Clock()
{
    return gGameClockMs.load(std::memory_order_relaxed);
}

// Old phases after which the next page shows only in a rare cycle.
bool SkippedInCommonCycle(std::int32_t old)
{
    return old == 5 || old == 6 || old == 15 || old == 16 || old == 21;
}

// A node other than this one, of this one's tournament state, alive and in track select.
bool NodeWaitsInTrackSelect(int node)
{
    const LinkNode& record = gLinkNodes[node];
    return IsTournamentMode() == IsNodeInTournament(node) && record.timer != 0 &&
           record.game_mode == kModeTrackSelect;
}

// Each rejected phase becomes the old phase for the next check, and an old phase of 27 or more
// wraps to phase 1 and counts a cycle. Worked example in cycle 4: from phase 5, 6 is rejected (old
// 5 is listed) and 7 is rejected (old 6 is listed), so the result is 8. In cycle 5 the result is
// 6.
void NextPhase()
{
    std::int32_t old = gAttractPhase;
    std::int32_t next = old + 1;
    for (;;) {
        if (old >= kLastCyclePhase) {
            ++gAttractCycle;
            gAttractPhase = 1;
            return;
        }
        bool skip = gAttractCycle % kRareCycle != 0 && SkippedInCommonCycle(old);
        skip = skip || (next == kMovie4Phase &&
                        RandomFloat(static_cast<float>(Clock())) > kMovie4ClockLimit);
        skip = skip || (next == kAdvertPhase && IsTournamentMode());
        if (!skip) {
            gAttractPhase = next;
            return;
        }
        old = next;
        next = old + 1;
    }
}

// Two timers, each zero when idle. 3000 ms after gEndMusicDelayTime the results voice and music
// start, and gEndMusicTime records that moment. 23000 ms later, if music is on, the sound ends and
// the attract station plays. Example: a delay time of 10000 starts the music on the first frame
// past 13000.
void UpdateResultsMusic()
{
    const std::int64_t now = Clock();
    if (gEndMusicDelayTime != 0 && now - gEndMusicDelayTime > kEndMusicDelayMs) {
        SendSoundCommand(kResultsVoice);
        SendSoundCommand(kSoundResultsMusic);
        gEndMusicDelayTime = 0;
        gEndMusicTime = now;
    }
    if (gEndMusicTime != 0 && now - gEndMusicTime > kEndMusicMs && gMusicEnabled != 0) {
        SendSoundCommand(gDemoRace != 0 ? kDemoMusicEnd : kSoundResetAll);
        gEndMusicTime = 0;
        StartTrackMusic(gAttractMusic + kAttractMusicBase);
    }
}

// Ignored in tournaments. While held, the timer is reset to 1000 ms each frame, so the page cannot
// end. Release zeroes the timer. A hold of 2001 ms or more sets phase 5 and cycle 0 (0 is a
// multiple of 5), so a normal advance lands on page 6.
void HandleRadioButton()
{
    if (IsTournamentMode()) {
        return;
    }
    if (IsControlHeld(kControlRadio)) {
        SetTimer(kRadioHoldMs);
    }
    if (IsControlPressed(kControlRadio)) {
        gRadioDownTime = static_cast<std::uint32_t>(GameClockLow());
    }
    if (IsControlReleased(kControlRadio)) {
        SetTimer(0);
        if (static_cast<std::uint32_t>(GameClockLow()) - gRadioDownTime >= kRadioSkipMs) {
            gAttractPhase = kBeforeTeamPhase;
            gAttractCycle = 0;
        }
    }
}

void Advance()
{
    UpdateAnyNodeReady();
    gAttractWaitPage = 0;
    // A ready node, or a pending controlled-tournament start, sends the sequence to the wait page
    // and marks it in gAttractWaitPage, which IsGameStartRequested reads.
    if (gAnyNodeReady != 0 || (IsControlledTournament() && gTournamentStartPending != 0)) {
        gAttractPhase = kWaitPhase;
        gAttractWaitPage = 1;
    } else {
        NextPhase();
    }
    SetTimer(gAttractDurations[static_cast<std::size_t>(gAttractPhase)] * kMsPerSecond);
    // Cleared on every advance, so a pending start only counts for the advance that sees it.
    gTournamentStartPending = 0;
}

// The wait page lasts as long as the longest track select of the other nodes.
void HoldWaitPage()
{
    // -1 means no node qualifies, and then the timer set by Advance stands. This loop does not
    // skip the local slot.
    std::int32_t longest = -1;
    for (int node = 0; node < kLinkNodeCount; ++node) {
        if (NodeWaitsInTrackSelect(node)) {
            longest = std::max(longest, LinkNodeTimeLeft(static_cast<std::uint32_t>(node)));
        }
    }
    if (longest >= 0) {
        SetTimer(longest);
    }
}

// Called every frame. Movie phases pass their movie on each time, and race phases call
// RunAttractRace, which only updates cars once the race is running.
void RunPhaseAction(std::int32_t phase)
{
    const std::int32_t movie = AttractMovieOfPhase(phase);
    if (movie != 0) {
        PlayAttractMovie(movie, false, IsLoopingMovie(movie));
    } else if (AttractPhaseHasRace(phase)) {
        static_cast<void>(RunAttractRace(true, false, -1));
    }
}

} // namespace

// Forgets the page references first. It then restarts at phase 20 with an 8000 ms first page
// instead of that phase's duration, and restores the durations from kDurations.
void ResetAttract()
{
    ForgetAttractScreens();
    gAttractPhase = kFirstPhase;
    SetTimer(kFirstPageMs);
    gAttractShownPhase = kNoAttractPhase;
    gNameEntryActive = 0;
    ArmPedalStart(true);
    gDemoRace = 0;
    gAttractRaceRunning = 0;
    gAttractCycle = kFirstCycle;
    gAttractWaitPage = 0;
    gRadioDownTime = 0;
    gAttractDurations = kDurations;
}

void UpdateAttract()
{
    if (gLinkGroup == kNoLinkGroup) {
        return;
    }
    UpdateResultsMusic();
    // While name entry runs, the name-entry page takes over on the first frame the phase is none,
    // and a demo race on gTrackIndex runs behind it. The radio, advance and start checks wait
    // until name entry ends.
    if (gNameEntryActive != 0) {
        if (gAttractPhase == kNoAttractPhase) {
            gAttractPhase = kNameEntryPhase;
            SetTimer(gAttractDurations[kNameEntryPhase] * kMsPerSecond);
            ShowAttractPage(kNameEntryPhase, true);
        }
        UpdateNameEntry();
        static_cast<void>(RunAttractRace(true, false, gTrackIndex));
        return;
    }
    HandleRadioButton();
    // Once name entry ends, a phase still on the name-entry page advances at once. A linked
    // cabinet waiting in track select also forces an advance, unless the wait page already shows.
    if (IsTimerExpired() || gAttractPhase == kNameEntryPhase ||
        (IsLinkedGameWaiting() && gAttractPhase != kWaitPhase)) {
        Advance();
    }
    if (gAttractPhase == kWaitPhase && gGameMode == kModeAttract) {
        HoldWaitPage();
    }
    if (gAttractShownPhase != gAttractPhase) {
        ShowAttractPage(gAttractShownPhase, false);
        ShowAttractPage(gAttractPhase, true);
    }
    // A start turns music off, replaces the page with the loading page and returns before the page
    // action. So no movie or race step runs that frame.
    if (IsGameStartRequested()) {
        gMusicEnabled = 0;
        SendSoundCommand(kSoundResetAll);
        SendSoundCommand(kSoundVolumeThresholdOff);
        ShowAttractPage(gAttractShownPhase, false);
        gAttractPhase = kLoadingPhase;
        ShowAttractPage(kLoadingPhase, true);
        return;
    }
    RunPhaseAction(gAttractPhase);
}

void ShowAttractPage(std::int32_t phase, bool show)
{
    // Both hiding and showing clear gAttractRaceRunning, so a race page shown again starts a fresh
    // race instead of only updating cars.
    if (show) {
        ResolveDigitSheets();
        SetFogMode(kPageFogMode, 0, 0);
    }
    gAttractRaceRunning = 0;
    SetLamps(kClearPageLamps);
    ShowAttractPageScreen(phase, show);
    gAttractShownPhase = show ? phase : kNoAttractPhase;
}

bool RunAttractRace(bool show, bool hud, std::int32_t track)
{
    if (!show) {
        gAttractRaceRunning = 0;
        EndRace();
        gDemoRace = 0;
        if (hud) {
            NextAttractMusic();
        }
        return true;
    }
    if (gAttractRaceRunning != 0) {
        UpdateRaceCars();
        return true;
    }
    gAttractRaceRunning = 1;
    gDemoRace = 1;
    // -1 wraps to a value past the last track, which takes the rotation's next.
    SelectTrackAndSlots(static_cast<std::uint16_t>(track));
    if (hud) {
        ScheduleSoundUpdates(0);
        gRaceSoundsEnabled = gDemoRaceSounds;
    } else {
        gRaceSoundsEnabled = 0;
    }
    if (!StartRace(gAttractPhase == kHudRacePhase || gAttractPhase == kSecondHudRacePhase)) {
        return false;
    }
    BeginRaceFrame();
    UpdateLiveCarInstances();
    ResetCheckpointTimer();
    UpdateRaceCars();
    return true;
}

bool IsLinkedGameWaiting()
{
    if (gGameMode != kModeAttract) {
        return false;
    }
    for (int node = 0; node < kLinkNodeCount; ++node) {
        if (node != gLocalSlot && NodeWaitsInTrackSelect(node)) {
            return true;
        }
    }
    return false;
}

bool IsGameStartRequested()
{
    // In a controlled tournament, a start needs either a pending start or the wait page. Otherwise
    // the pedal is polled, and in tournament mode the quick option starts even without it.
    if (IsControlledTournament() && gTournamentStartPending == 0 && gAttractWaitPage == 0) {
        return false;
    }
    return PollPedalStart(true) || (IsTournamentMode() && gOptionMode == kQuickTournamentOption);
}

void NextAttractMusic()
{
    SendSoundCommand(kSoundResetAll);
    if (gMusicEnabled != 0 && gEndMusicTime == 0) {
        // Cycles through 0..6, wrapping 6 to 0, and plays station kAttractMusicBase plus that
        // index. It is skipped while results music is running, so that music is not cut short.
        gAttractMusic = gAttractMusic >= kLastAttractMusic
                            ? std::uint8_t{0}
                            : static_cast<std::uint8_t>(gAttractMusic + 1);
        StartTrackMusic(gAttractMusic + kAttractMusicBase);
    }
}

} // namespace cvn
