/*
 * Runs the game-mode machine once per frame. UpdateGameMode starts sound on the first frame,
 * processes link messages, reads switches and view selection, and sends a link heartbeat at most
 * once a second. It then dispatches on gGameMode and finally updates blits and effect nodes. A
 * race moves from RaceLoad to RaceCountdown (through EnterRaceCountdown), to RaceStart, to Race
 * and to RaceOver. PostGame submits the high score and returns to attract. Modes change through
 * SetGameMode inside a frame, and each change is logged once that frame ends.
 */
#include "game/frontend/flow/GameModes.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/scores/HighScores.h"
#include "game/frontend/select/CarSelect.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceFrame.h"
#include "game/race/RaceSetup.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/link/LinkRaceStart.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"
#include "scene/Blits.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace cvn {
namespace {

constexpr std::uint16_t kTimeUpSound = 0x809a;
constexpr std::uint16_t kTimeExtendedSound = 0x809b;
constexpr std::uint16_t kRaceStartSound = 0x8095;
constexpr std::uint32_t kHeartbeatMs = 1000;
constexpr std::int16_t kReadSwitchesMode = 2;
constexpr std::int32_t kSoloPracticeMs = 700000;
constexpr std::int64_t kRadioLampWindowMs = 9999;
constexpr std::uint8_t kBlinkingStation = 7;
constexpr std::uint8_t kStationCount = 8;
// -505 is ~0x1f8 and -17 is ~0x10: the complemented form that CheckRaceReady also passes to
// SetLamps for lamps to turn off.
constexpr std::int32_t kClearPostGameLamps = -505; // lamp bits 0x1f8
constexpr std::int32_t kClearRadioLamp = -17;      // lamp bit 0x10
constexpr std::int32_t kRaceCountdownMs = 10000;
constexpr std::uint8_t kRaceSetUpPhase = 2;

std::int64_t Clock()
{
    // Milliseconds, read relaxed; the mode code only compares and subtracts them.
    return gGameClockMs.load(std::memory_order_relaxed);
}

void RaceFrame()
{
    ReadGearSelection();
    UpdateRaceCars();
    HandleRaceButtons();
    // The first frame after expiry sets gTimeUp to 1 and plays the time-up sound once.
    if (gTimeUp == 0 && IsTimerExpired()) {
        gTimeUp = 1;
        SendSoundCommand(kTimeUpSound);
    }
    if (gTimeUp != 1) {
        return;
    }
    // While time is up, once every racer has stopped, the finished event goes out (node and slot
    // both the local slot, time 0, flag 1) and the game moves to race over.
    if (RacersStopped()) {
        const LinkEventItem items[] = {
            {kKeyNode, gLocalSlot}, {kKeySlot, gLocalSlot}, {kKeyTime, 0}, {kKeyFlag, 1}};
        SendLinkEvent(kCarFinishedEvent, items);
        SetGameMode(kModeRaceOver);
    }
    // If the timer runs again (extended), time-up is cleared with the extended sound. This check
    // still runs in the frame that set race over.
    if (!IsTimerExpired()) {
        gTimeUp = 0;
        SendSoundCommand(kTimeExtendedSound);
    }
}

void PostGame()
{
    // The link session is reset before the score is submitted from the local car's finish time,
    // track, mirror flag and model.
    ResetLinkSession();
    const CarView& local = gCarView[gLocalSlot];
    SubmitHighScore(gTrackIndex, static_cast<std::uint32_t>(local.finish_time), 0,
                    static_cast<std::uint8_t>(gMirrorTrack),
                    static_cast<std::uint8_t>(local.car_model));
    SetLamps(kClearPostGameLamps);
    SetGameMode(kModeAttract);
}

void RaceLoad()
{
    // The race starts only once PollLoadJobs(1) returns false and the mode is still race load
    // after the poll.
    if (!PollLoadJobs(1) && gGameMode == kModeRaceLoad) {
        StartRace(true);
        EnterRaceCountdown();
    }
}

// Runs for one frame only, since it switches to race mode.
void RaceStart()
{
    if (IsSoloPractice()) {
        // 700000 ms is 700 s of solo practice.
        SetTimer(kSoloPracticeMs);
    } else {
        const TrackTiming& timing = gTrackTiming[gTrackIndex];
        // A difficulty past the table uses its last row.
        const std::size_t row =
            std::min<std::size_t>(gTrackDifficulty[gTrackIndex], kTimingRows - 1);
        ExtendTimer(static_cast<std::int32_t>(timing.base_ms[row]));
    }
    SendSoundCommand(kRaceStartSound);
    ResetCheckpointTimer();
    SetGameMode(kModeRace);
    StartTrackMusic(gRadioStation);
    ShowRadioOverlay();
}

// Every node of the race reported GameMode 9 or went silent.
bool AllNodesReady()
{
    // Builds a mask of the nodes in gLinkNodeMask that are ready. Example: mask 0b101, node 0 in
    // countdown and node 2 with timer 0 gives ready 0b101, so true. An empty mask is true as well.
    std::uint32_t ready = 0;
    for (int node = 0; node < kLinkNodeCount; ++node) {
        const std::uint32_t bit = 1u << node;
        if ((gLinkNodeMask & bit) == 0) {
            continue;
        }
        if (gLinkNodes[node].timer == 0 || gLinkNodes[node].game_mode == kModeRaceCountdown) {
            ready |= bit;
        }
    }
    return ready == gLinkNodeMask;
}

void RaceCountdown()
{
    ReadGearSelection();
    BeginRaceFrame();
    // RestartTimer runs every frame until all nodes are ready; gRaceReady then latches at 1, and
    // only then does CheckRaceReady run.
    if (gRaceReady == 0) {
        if (AllNodesReady()) {
            gRaceReady = 1;
        } else {
            RestartTimer();
        }
    }
    if (gRaceReady == 1) {
        CheckRaceReady();
    }
    UpdateLiveCarInstances();
    HandleRaceButtons();
    // Outside demo races, the local car's visual is made once and its part callbacks run every
    // frame.
    if (gDemoRace == 0) {
        if (gCarVisualMade[gLocalSlot] == 0) {
            UpdateCarVisual(gLocalSlot, gCarView[gLocalSlot].car_model, true);
        }
        gCarVisualMade[gLocalSlot] = 1;
        RunCarPartCallbacks(gLocalSlot);
    }
}

void StartSound()
{
    // Runs once, guarded by gSoundStarted, and also marks the local node alive.
    EnableSound();
    SendSoundCommand(kSoundVolumeThresholdOff);
    if (gMusicEnabled != 0) {
        StartTrackMusic(gAttractMusic + kAttractMusicBase);
    }
    gSoundStarted = 1;
    SetNodeAlive(gLocalSlot, 1);
}

void RunMode()
{
    switch (gGameMode) {
    case kModeAttract:
        UpdateAttract();
        break;
    case kModeTrackSelect:
        // Track select runs only on frames where PollLoadJobs(0) returns false.
        if (!PollLoadJobs(0)) {
            UpdateTrackSelect();
            gRaceSettingsSeen = 0;
        }
        break;
    case kModeCarSelect:
        UpdateCarSelect();
        break;
    case kModeRace:
        RaceFrame();
        break;
    case kModeRaceOver:
        EnterGameOver();
        break;
    case kModeGameOver:
        UpdateGameOver();
        break;
    case kModePostGame:
        PostGame();
        break;
    case kModeRaceLoad:
        RaceLoad();
        break;
    case kModeRaceStart:
        RaceStart();
        break;
    case kModeRaceCountdown:
        RaceCountdown();
        break;
    default: // kModeIdle: only the shared services
        break;
    }
}

} // namespace

void EnterRaceCountdown()
{
    // A 10 s countdown. gRaceStartTime opens the radio-lamp window in HandleRaceButtons, and
    // gRaceReady 0 makes RaceCountdown wait for the nodes.
    SetTimer(kRaceCountdownMs);
    ScheduleSoundUpdates(0);
    gRaceStartTime = Clock();
    gRaceStartPhase = kRaceSetUpPhase;
    SetGameMode(kModeRaceCountdown);
    gRaceReady = 0;
}

void UpdateGameMode()
{
    // Captured first, so the log line compares the mode at the start of the frame with the mode at
    // its end.
    const std::uint16_t mode = gGameMode;
    if (gSoundStarted == 0) {
        StartSound();
    }
    static_cast<void>(ProcessLinkMessages(false));
    ReadSwitches(kReadSwitchesMode);
    UpdateViewSelect();
    const auto now = static_cast<std::uint32_t>(Clock());
    // Unsigned subtraction stays correct when the 32-bit ms value wraps. Example: now 1500 and
    // last 400 give 1100 > 1000, so a heartbeat is sent.
    if (now - gLastHeartbeatTime > kHeartbeatMs) {
        gLastHeartbeatTime = now;
        SendLinkHeartbeat(true);
    }
    // A mode above kModeIdle throws before dispatch, and the exception leaves UpdateGame.
    if (gGameMode > kModeIdle) {
        throw std::runtime_error("Invalid game mode");
    }
    RunMode();
    UpdateBlits();
    RunEffectNodes();
    if (gGameMode != mode) {
        spdlog::info("Game mode {} -> {}", mode, gGameMode);
    }
}

void HandleRaceButtons()
{
    // Within 9999 ms of the countdown start, the radio lamp blinks while station 7 is playing. Any
    // other station, or the end of the window, closes the window; only the timeout also clears the
    // lamp.
    if (gRaceStartTime != 0) {
        if (Clock() - gRaceStartTime > kRadioLampWindowMs) {
            gRaceStartTime = 0;
            SetLamps(kClearRadioLamp);
        } else if (gRadioStation == kBlinkingStation) {
            BlinkLamp(kLampRadio, kControlRadio);
        } else {
            gRaceStartTime = 0;
        }
    }
    // A radio press takes precedence over abort in the same frame.
    if (IsControlPressed(kControlRadio)) {
        StopTrackMusic(gRadioStation);
        gRadioStation = gNextRadioStation;
        // The next station wraps after 7. Example: with next at 7, station 7 plays and next
        // becomes 0.
        auto next = static_cast<std::uint8_t>(gNextRadioStation + 1);
        if (next == kStationCount) {
            next = 0;
        }
        gNextRadioStation = next;
        // During the countdown, music is not started; RaceStart starts it.
        if (gGameMode != kModeRaceCountdown) {
            StartTrackMusic(gRadioStation);
        }
        ShowRadioOverlay();
    } else if (IsControlPressed(kControlAbort) && gGameMode == kModeRace) {
        // Abort respawns the viewed car only while it is racing, time is not up and no human has
        // finished.
        if (gCarState[gViewedSlot].place_state == kRacing && gTimeUp == 0 && gHumansFinished == 0) {
            RespawnCar(gViewedSlot);
        }
    }
}

void UpdateLiveCarInstances()
{
    // Visits the first gCarCount entries (at most kCarSlots), following each entry's active_car.
    // Out-of-range or non-live slots are skipped.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots || gCarState[slot].live == 0) {
            continue;
        }
        if (gCarVisualMade[slot] == 0) {
            UpdateCarVisual(slot, gCarView[slot].car_model, true);
        }
        gCarVisualMade[slot] = 1;
        RunCarPartCallbacks(slot);
    }
}

void CheckRaceReady()
{
    constexpr std::uint32_t kViewLamps[] = {kLampView1, kLampView2, kLampView3};
    for (std::uint8_t mode = 1; mode <= 3; ++mode) {
        const std::uint32_t lamp = kViewLamps[mode - 1];
        // Each camera mode 1..3 passes its view lamp as is when it is the current mode, and
        // complemented otherwise.
        SetLamps(gCameraMode == mode ? static_cast<std::int32_t>(lamp)
                                     : static_cast<std::int32_t>(~lamp));
    }
    // A count at or below 0, or an expired timer, ends the countdown and moves to race start.
    if (gRaceCountdown <= 0 || IsTimerExpired()) {
        gRaceCountdown = 0;
        ShowStartCountdown(false);
        SetGameMode(kModeRaceStart);
        return;
    }
    BroadcastRaceStatus();
    // The count overlay shows for counts 3, 2 and 1; the count is always above 0 here.
    if (gRaceCountdown <= 3) {
        ShowStartCountdown(gRaceCountdown > 0);
    }
}

} // namespace cvn
