#pragma once
// The race's whole state: the per-slot record arrays and the race globals.
// Everything lives for the process, starts zeroed and is guarded by the
// simulation mutex (the simulation tick and the main thread's game update
// each hold it for their whole run).

#include "core/GameVector.h"
#include "game/race/records/CarState.h"
#include "game/race/records/CarView.h"
#include "game/race/records/RaceSlot.h"

#include <cstdint>

namespace cvn {

inline constexpr int kCarSlots = 8;
// Views 8..11 hold the four cars of the car select turntable.
inline constexpr int kCarViews = 12;

extern CarState gCarState[kCarSlots];
extern CarView gCarView[kCarViews];
extern RaceSlot gRaceSlot[kCarSlots];

// The loaded track is mirrored: its lateral coordinates are negated by every
// reader of track data that is not already mirrored in its folder.
extern std::uint8_t gTrackMirrored;
// The eye of a demo race, for the sound listener: the cameras write it.
extern Vec3 gDemoListenerEye;
// This cabinet's node and car slot.
extern std::uint8_t gLocalSlot;
// This cabinet's node plays in the tournament (its bit of gTournamentMask).
[[nodiscard]] bool IsTournamentMode();
// SimTick steps cars only while set.
extern std::uint8_t gRaceRunning;
// Number of live cars: the live slots are the active_car of records 0 .. gCarCount - 1.
extern std::int8_t gCarCount;
extern std::int16_t gHumanCars[kCarSlots];
extern std::int16_t gHumanCount;
extern std::int16_t gComputerCars[kCarSlots];
extern std::int16_t gComputerCount;
extern std::int16_t gLocalDrones[kCarSlots];
extern std::int16_t gLocalDroneCount;
extern std::int16_t gDroneScheduleRow;
extern std::int16_t gDroneSchedulePos;
extern std::int16_t gDroneCursor;
// The car chosen in car select, -1 while none.
extern std::int16_t gChosenCar;
// The local car's control words.
extern std::int16_t gGearControl;
// gControlMode and CarState::ctl_mode while the driver drives; gEngineControl
// while the engine idles in drive; gCrashLimitWord while racing.
inline constexpr std::int16_t kNormalDriving = 1;
inline constexpr std::int16_t kEngineIdleDrive = 1;
inline constexpr std::int16_t kRaceCrashLimit = 3900;
extern std::int16_t gControlMode;
extern std::int16_t gEngineControl;
extern std::int16_t gCrashLimitWord;
// The viewed car's tach and squared speed (x 2.56^2) for the sounds.
extern std::int16_t gViewedTach;
extern std::int32_t gViewedSpeedSq;

// Every record zeroed and every global back to its start value (for tests and
// the game reset).
void ResetRaceState();

} // namespace cvn
