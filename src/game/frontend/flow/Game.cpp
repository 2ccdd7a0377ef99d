/*
 * Starts, resets and steps the game. InitGame holds the simulation mutex when one exists and
 * installs the hooks through which race and scene code call back into the front end. It then
 * resets the clocks, car levels and every module through ResetGame, starts the host's clock
 * thread, and only after that reads settings, link state and high scores. ResetGame puts each
 * module back in a fixed order and ends in attract mode. UpdateGame runs one mode-machine frame
 * under the mutex and counts it; EndGame drops the movie state.
 */
#include "game/frontend/flow/Game.h"

#include "assets/AssetFolder.h"
#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameShared.h"
#include "core/SimulationThread.h"
#include "core/WheelForce.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/attract/AttractPages.h"
#include "game/frontend/attract/Movies.h"
#include "game/frontend/flow/GameModes.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/LoadingScreen.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/frontend/scores/HighScores.h"
#include "game/race/RaceFrame.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarDistance.h"
#include "game/race/car/CarLevels.h"
#include "game/race/car/CarSets.h"
#include "game/race/items/WorldItems.h"
#include "game/race/link/LinkGroup.h"
#include "game/race/link/LinkMessages.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/visuals/GameCameras.h"
#include "game/race/visuals/ScriptedCamera.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"
#include "scene/Blits.h"
#include "scene/ResetWorld.h"
#include "scene/SceneColours.h"
#include "scene/SceneGameHooks.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <mutex>
#include <optional>

namespace cvn {
namespace {

constexpr int kGameInterruptLevel = 1;
constexpr float kResetClearColour[3] = {0.5f, 0.5f, 0.5f};
constexpr std::int16_t kReadAllSwitches = 2;
constexpr std::int32_t kNoLinkGroupOp = 0;

bool DronesPresent()
{
    // With no asset folder, drones count as absent.
    const AssetFolder* folder = AssetFolder::Get();
    return folder != nullptr && folder->DronesPresent();
}

std::int32_t TournamentLaps()
{
    return gOptionLaps;
}

void ShowGameOverScreenForRace(int mode)
{
    // The race's ShowGameOverScreen(int) forwards here: name the front end's
    // overload, so that it cannot resolve back to the race's and recurse.
    constexpr void (*frontEndScreen)(bool) = ShowGameOverScreen;
    // Any non-zero mode shows the game-over screen; 0 hides it.
    frontEndScreen(mode != 0);
}

void ShowLogoScreenForScene(std::uint8_t show, std::uint8_t race)
{
    ShowLogoScreen(show != 0, race != 0);
}

// What the race and the scene call up into the game flow.
void InstallFlowHooks()
{
    SetRaceFrontendHooks({TournamentLaps, ShowHudCheckpointTime, SetHudFinishFlagMarker,
                          ShowHudTimeBonus, ShowGameOverScreenForRace});
    SetSceneGameHooks(
        {InitWorldObjects, LoadAllCarSets, ShowLogoScreenForScene, CarDistanceSquared});
}

// The link is initialised before its group is set to none. The settings depend on whether drones
// are present.
void InitGameState(const Config& config)
{
    InitGameSettings(config, DronesPresent());
    ResetTrackMapName();
    InitLink();
    UpdateLinkGroup(kNoLinkGroupOp, static_cast<std::int32_t>(kNoLinkGroup));
    LoadHighScores();
}

void ResetGameFlowGlobals()
{
    ReadSwitches(0);
    ReadSwitches(kReadAllSwitches);
    // The local station is slot 0 after a reset.
    gLocalSlot = 0;
    SpecialCameraMode(kScriptedCameraOff);
}

// Road queries need a road from the start; without the track's files the
// attract sequence still runs, with the failure logged.
void LoadStartRoad()
{
    try {
        LoadFirstTrackRoadData();
    } catch (const std::exception& e) {
        spdlog::warn("The first track's road data could not be loaded: {}", e.what());
    }
}

} // namespace

// Does not lock the mutex itself; InitGame calls it while holding the lock.
void ResetGame(GameHost* host)
{
    ResetWorld(host);
    SetClearColorForView(0, kResetClearColour);
    ResetWheelPosition();
    ResetCabinetInputs();
    ResetGameFlowGlobals();
    LoadStartRoad();
    SetDefaultViewAndLight();
    ResetRoadSectionRange();
    ResetSelectFlags();
    ResetCameraTransform();
    HideRaceHud();
    // The blit list is emptied before the attract module is reset.
    ClearBlits();
    ResetAttract();
    AssignCarSoundKeys();
    AssignLoopSoundKeys();
    // Every reset ends in attract mode.
    SetGameMode(kModeAttract);
}

void InitGame(GameHost& host)
{
    // Start-up runs game code the simulation tick shares (the link's first
    // heartbeat among it), so it holds the mutex as every update does.
    std::optional<SimulationLock> lock;
    // At start-up the mutex may not exist yet, and then start-up runs unlocked. UpdateGame
    // dereferences it without a check, so it must exist by the first update.
    if (gSimulationMutex != nullptr) {
        lock.emplace(*gSimulationMutex);
    }
    InstallFlowHooks();
    ResetWheelForce();
    ResetWheelPosition();
    ResetGameClock();
    gFrameCounter.store(0);
    InitCarLevels();
    // ResetGame runs after the clocks and car levels are reset, and before gRaceRunning is
    // cleared.
    ResetGame(&host);
    gRaceRunning = 0;
    static_cast<void>(PollGameInputs());
    SetInterruptLevel(kGameInterruptLevel);
    // The clock thread starts before the settings are read from the configuration.
    host.StartClockThread();
    InitGameState(host.GetConfig());
}

void UpdateGame(GameHost&)
{
    // RAII: a throw from UpdateGameMode still releases the lock.
    SimulationLock lock(*gSimulationMutex);
    UpdateGameMode();
    // Counted after the mode frame; relaxed order, since it is only a count.
    gFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

void EndGame()
{
    // Drops the player, which removes its blit and releases its texture and loader through the
    // frame source.
    ResetMovies();
}

} // namespace cvn
