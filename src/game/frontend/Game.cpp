#include "game/frontend/Game.h"

#include "app/Application.h"
#include "app/GameClock.h"
#include "app/GameShared.h"
#include "app/SimulationThread.h"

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

void InitGame(Application* application)
{
    ResetGameClock();
    gFrameCounter.store(0);
    SetInterruptLevel(kGameInterruptLevel);
    application->StartClockThread();
    InitGameState(*application->config);
}

void UpdateGame(Application*)
{
    std::lock_guard lock(*gSimulationMutex);
    gFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace cvn
