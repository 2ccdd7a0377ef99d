// The race's start and end as the mode machine runs them: the synchronous and
// the asynchronous race load, the race set-up, the game-over screen and the
// attract race's tear-down.
#include "game/frontend/flow/RaceFlow.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/flow/GameModes.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadJobs.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/scores/HighScores.h"
#include "game/race/CrashWatch.h"
#include "game/race/RaceSetup.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarSets.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/link/LinkEvents.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/WorldFile.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/EffectTextures.h"
#include "game/race/visuals/GameCameras.h"
#include "input/CabinetInputs.h"
#include "input/LampBlink.h"
#include "input/WheelPosition.h"
#include "scene/Fog.h"
#include "scene/ResetWorld.h"
#include "scene/TextureBanks.h"

namespace cvn {
namespace {

constexpr std::uint16_t kRaceSetupSound = 0x8048;
// SetupRace starts the radio on the track index modulo this count, so track 9 starts on station 2
// and every track lands on a station from 0 to 6.
constexpr std::uint8_t kRadioStationCount = 7;
// Loaded into gCrashDelayMs again by each SetupRace, so every race starts with the same delay.
constexpr std::int16_t kRaceCrashDelayMs = 3500;
constexpr std::int32_t kLapStatusRaceStart = 2;
constexpr std::int32_t kLapStatusGameOver = 5;
constexpr std::int32_t kRaceFogMode = 3;
// Game-over wait outside tournaments; in a tournament, option mode 2 waits 10000 ms and any other
// option mode waits 30000 ms.
constexpr std::int32_t kGameOverMs = 4000;
constexpr std::int32_t kTournamentQuickGameOverMs = 10000;
constexpr std::int32_t kTournamentGameOverMs = 30000;
constexpr std::uint8_t kQuickTournament = 2;
// In a tournament game over, each radio press takes 1000 ms off the timer, but only while more
// than 2000 ms remain: 2500 becomes 1500, and 1500 is left to run out.
constexpr std::int32_t kRadioMinimumMs = 2000;
constexpr std::int32_t kRadioCutMs = 1000;
constexpr std::int32_t kClearAbortLamp = -9;      // lamp bit 0x08
constexpr std::int32_t kClearEndRaceLamps = -521; // lamp bits 0x208
constexpr LoadJobFlags kRaceJobFlags = kLoadTextures | kLoadModels | kLoadSizeStaging;

std::int64_t Clock()
{
    return gGameClockMs.load(std::memory_order_relaxed);
}

// Sets every car view's body object to -1, so no view keeps an instance from before the track load
// that follows.
void ForgetCarInstances()
{
    for (CarView& view : gCarView) {
        view.body_object = -1;
    }
}

// Freezes the slot named by each of the first gCarCount entries; an entry whose slot lies outside
// 0..kCarSlots-1, such as -1, is passed over.
void FreezeActiveCars()
{
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot >= 0 && slot < kCarSlots) {
            FreezeCar(slot);
        }
    }
}

// Hides every slot, not only the slots in the race.
void HideAllCars()
{
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        HideCar(slot);
    }
}

} // namespace

// The sound driver is reset and the race cars are assigned before the track loads, and LoadTrack's
// result is passed back unchanged.
bool ResetRaceState(bool show_hud)
{
    ResetSoundDriver();
    AssignRaceCars();
    ForgetCarInstances();
    return LoadTrack(static_cast<unsigned>(gTrackIndex), show_hud);
}

// A failed load returns false with no logo screen and no set-up, so the caller chooses what
// happens next.
bool StartRace(bool show_hud)
{
    const bool loaded = ResetRaceState(show_hud);
    if (loaded) {
        if (gDemoRace == 0) {
            ShowLogoScreen(false, true);
        }
        SetupRace(show_hud);
    }
    return loaded;
}

void SetupRace(bool show_hud)
{
    gRadioStation = static_cast<std::uint8_t>(gTrackIndex % kRadioStationCount);
    gNextRadioStation = kNoStation;
    // Only a non-demo race resets all sounds and sends the set-up sound; a demo race leaves the
    // sound driver as it is.
    if (gDemoRace == 0) {
        SendSoundCommand(kSoundResetAll);
        SendSoundCommand(kRaceSetupSound);
    }
    SetDefaultViewAndLight();
    ResetWheelPosition();
    ResetLapState();
    InitRaceCars();
    ClearCarVisualFlags();
    InitDronePaths();
    InitRaceOrderPath();
    gTimeUp = 0;
    gCrashDelayMs = kRaceCrashDelayMs;
    // Only the local slot and slots with a drone here are reset; other human slots in the list are
    // left as they are.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot >= 0 && slot < kCarSlots &&
            (slot == gLocalSlot || gCarState[slot].drone_here != 0)) {
            ResetCar(0, slot);
        }
    }
    InitCarVisuals();
    StartFlyByCamera();
    // Car sounds are reset for all slots, whether or not they race.
    for (std::int32_t slot = 0; slot < kCarSlots; ++slot) {
        ResetCarSounds(slot);
    }
    if (gDemoRace == 0) {
        ClearHighScoreHighlights();
    }
    if (show_hud) {
        ShowRaceHud();
    }
    ShowLapStatus(kLapStatusRaceStart, -1);
    SetFogMode(kRaceFogMode, 0, 0);
}

// The asynchronous counterpart of ResetRaceState. Road data and drone paths load at once, while
// HUD, each car set, the track folder and REFLECT go into one load job in that order.
void BeginRaceLoad()
{
    ResetSoundDriver();
    AssignRaceCars();
    SendSoundCommand(kSoundLoading);
    ForgetCarInstances();
    const std::string folder = TrackFolder(static_cast<unsigned>(gTrackIndex));
    gHudMessageId = -1;
    TextureBank = kBankNone;
    LoadRoadData(folder);
    LoadDronePaths(folder);
    std::vector<std::string> folders{"HUD"};
    // The job brings the HUD bank: selecting it in the race loads nothing again.
    TextureBank = kBankHud;
    for (std::string& cars : RaceCarSets()) {
        folders.push_back(std::move(cars));
    }
    folders.push_back(folder);
    folders.emplace_back("REFLECT");
    // gRaceJob keeps the submitted job's handle; nothing in this function waits for it.
    gRaceJob = GetLoadJobService().Submit(std::move(folders), kRaceJobFlags);
}

// Relies on BeginRaceLoad's job having delivered its assets. It builds the world and effect
// textures, resets checkpoints and gears, then runs SetupRace with the HUD and enters the
// countdown.
void StartLoadedRace()
{
    const unsigned track = static_cast<unsigned>(gTrackIndex);
    LoadWorld(track, TrackFolder(track));
    LoadEffectTextures(true);
    InitCheckpoints();
    // Without an input manager the gear reset is skipped.
    if (gInputManager != nullptr) {
        gInputManager->ResetGears();
    }
    SetupRace(true);
    EnterRaceCountdown();
}

// Results music plays only when the local car has not finished (finished != 1). It stamps
// gEndMusicTime, which EndRace later reads to decide whether to skip its own sound reset.
void EnterGameOver()
{
    ShowLapStatus(kLapStatusGameOver, 0);
    // Restores the music switch from its saved copy.
    gMusicEnabled = gMusicEnabledSaved;
    if (gCarView[gLocalSlot].finished != 1) {
        SendSoundCommand(kSoundResetAll);
        SendSoundCommand(kSoundResultsMusic);
        gEndMusicTime = Clock();
        gEndMusicDelayTime = 0;
    }
    FreezeActiveCars();
    ClearRaceRunning();
    gTournamentStartPending = 0;
    StopCarEngineSounds();
    ShowGameOverScreen(true);
    std::int32_t wait = kGameOverMs;
    if (IsTournamentMode()) {
        wait = gOptionMode == kQuickTournament ? kTournamentQuickGameOverMs : kTournamentGameOverMs;
    }
    SetTimer(wait);
    // The mode changes last, after the timer is armed, so UpdateGameOver's first frame already
    // sees the chosen wait.
    SetGameMode(kModeGameOver);
}

// Leaves game over when the timer runs out or, outside tournaments, when abort is pressed. In a
// tournament, abort does nothing and the radio button shortens the wait instead.
void UpdateGameOver()
{
    const bool tournament = IsTournamentMode();
    if (IsTimerExpired() || (!tournament && IsControlPressed(kControlAbort))) {
        // Set first because HideRaceResults does nothing unless gResultsShown is 1, so the results
        // screen is always taken down on this path.
        gResultsShown = 1;
        HideRaceResults();
        SetDefaultViewAndLight();
        SetGameMode(kModePostGame);
        SetLamps(kClearAbortLamp);
        return;
    }
    if (tournament) {
        const std::int32_t remaining = GetTimerRemaining();
        if (IsControlPressed(kControlRadio) && remaining > kRadioMinimumMs) {
            SetTimer(remaining - kRadioCutMs);
        }
    } else {
        // Outside tournaments the abort lamp blinks for as long as abort can end the screen.
        BlinkLamp(kLampAbort, kControlAbort);
    }
}

// The full sound reset is skipped when game over already started the results music (gEndMusicTime
// non-zero) or when race sounds are off.
void EndRace()
{
    if (gEndMusicTime == 0 && gRaceSoundsEnabled != 0) {
        SendSoundCommand(kSoundResetAll);
    }
    FreezeActiveCars();
    ClearRaceRunning();
    StopCarEngineSounds();
    ShowGameOverScreen(false);
    ReleaseAllEffectNodes();
    HideAllCars();
    SetDefaultViewAndLight();
    ResetCameraTransform();
    SetLamps(kClearEndRaceLamps);
    // The link session is reset last, after the cars, effects, view and lamps are down.
    ResetLinkSession();
}

// Guarded by gResultsShown, so a second call does nothing until the game-over exit sets the flag
// to 1 again.
void HideRaceResults()
{
    if (gResultsShown != 1) {
        return;
    }
    ShowGameOverScreen(false);
    ReleaseAllEffectNodes();
    HideAllCars();
    gResultsShown = 0;
}

// Zeroes every entry; SetupRace calls this before InitCarVisuals.
void ClearCarVisualFlags()
{
    for (std::uint8_t& made : gCarVisualMade) {
        made = 0;
    }
}

} // namespace cvn
