/*
 * Defines the storage for the race records and globals that RaceState.h declares, and
 * ResetRaceState, which restores the start values. The record arrays and the per-kind car lists
 * are static storage, so they start zeroed before any reset; gChosenCar alone starts at -1.
 */
#include "game/race/records/RaceState.h"

#include "core/GameShared.h"

#include <algorithm>
#include <iterator>

namespace cvn {

CarState gCarState[kCarSlots];
CarView gCarView[kCarViews];
RaceSlot gRaceSlot[kCarSlots];

std::uint8_t gTrackMirrored = 0;
Vec3 gDemoListenerEye{};
std::uint8_t gLocalSlot = 0;
std::uint8_t gRaceRunning = 0;
std::int8_t gCarCount = 0;
std::int16_t gHumanCars[kCarSlots];
std::int16_t gHumanCount = 0;
std::int16_t gComputerCars[kCarSlots];
std::int16_t gComputerCount = 0;
std::int16_t gLocalDrones[kCarSlots];
std::int16_t gLocalDroneCount = 0;
std::int16_t gDroneScheduleRow = 0;
std::int16_t gDroneSchedulePos = 0;
std::int16_t gDroneCursor = 0;
std::int16_t gChosenCar = -1;
std::int16_t gGearControl = 0;
std::int16_t gControlMode = 0;
std::int16_t gEngineControl = 0;
std::int16_t gCrashLimitWord = 0;
std::int16_t gViewedTach = 0;
std::int32_t gViewedSpeedSq = 0;

bool IsTournamentMode()
{
    // gLocalSlot serves here as the node number handed to the tournament check.
    return IsNodeInTournament(gLocalSlot);
}

void ResetRaceState()
{
    // Each record is overwritten with a value-initialized copy, so every field of every slot and
    // view returns to zero.
    std::fill(std::begin(gCarState), std::end(gCarState), CarState{});
    std::fill(std::begin(gCarView), std::end(gCarView), CarView{});
    std::fill(std::begin(gRaceSlot), std::end(gRaceSlot), RaceSlot{});
    gLocalSlot = 0;
    gRaceRunning = 0;
    gCarCount = 0;
    std::fill(std::begin(gHumanCars), std::end(gHumanCars), 0);
    gHumanCount = 0;
    std::fill(std::begin(gComputerCars), std::end(gComputerCars), 0);
    gComputerCount = 0;
    std::fill(std::begin(gLocalDrones), std::end(gLocalDrones), 0);
    gLocalDroneCount = 0;
    gDroneScheduleRow = 0;
    gDroneSchedulePos = 0;
    gDroneCursor = 0;
    gChosenCar = -1;
    gGearControl = 0;
    gControlMode = 0;
    gEngineControl = 0;
    gCrashLimitWord = 0;
    gViewedTach = 0;
    gViewedSpeedSq = 0;
}

} // namespace cvn
