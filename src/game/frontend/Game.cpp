/*
 * Sets the game up once and then counts its frames. InitGame resets the clock, frame counter, car
 * levels, inputs and select flags, and starts the clock thread. UpdateGame adds one frame per call
 * under the simulation mutex.
 */
#include "game/frontend/Game.h"

#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameShared.h"
#include "core/SimulationThread.h"
#include "game/frontend/SelectFlags.h"
#include "game/race/CarLevels.h"
#include "input/CabinetInputs.h"

#include <mutex>

namespace cvn {
namespace {

constexpr int kGameInterruptLevel = 1;

// The settings the game keeps for itself; it never reads the configuration again.
void InitGameState(const Config& config)
{
    gCarColour = config.car_color;
    gGameSettingsApplied = true;
}

} // namespace

void InitGame(GameHost& host)
{
    ResetGameClock();
    gFrameCounter.store(0);
    InitCarLevels();
    SetInterruptLevel(kGameInterruptLevel);
    host.StartClockThread();
    InitGameState(host.GetConfig());
    ResetCabinetInputs();
    ResetSelectFlags();
}

void UpdateGame(GameHost&)
{
    // The increment is relaxed, so this lock is what orders it against other holders of the
    // simulation mutex.
    SimulationLock lock(*gSimulationMutex);
    gFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace cvn
