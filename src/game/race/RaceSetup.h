#pragma once
// Race set-up over the eight car slots: the attract race's slots, the live
// list and the human, computer and local drone lists, the cleared and filled
// car records, and putting one car at its start or back on the road.
//
// Changed on purpose: the viewed car takes the chosen car's model only when a
// car was chosen (0..11); in the attract race before any choice it keeps its
// slot's car.

#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

// The attract race's track rotation, -1..6; drawn at random on first use.
extern std::int16_t gTrackRotation;

// The attract race: track (7 or more: the next of the rotation) and slots, the
// next viewed drone.
void SelectTrackAndSlots(std::uint16_t track);
// The car lists from the race slots, without clearing the records.
void AssignRaceCars();
// All eight records cleared and filled; after AssignRaceCars.
void InitRaceCars();
// Mode 0 at the race start, 2 back on the road after leaving the race, 1 in place.
// ResetCar mode of a car put back on the road.
inline constexpr std::int16_t kBackOnRoad = 2;
void ResetCar(std::int16_t mode, std::int16_t slot);
void PlaceCarAtStart(std::int16_t mode, std::int16_t slot);
void FreezeCar(std::int16_t slot);
// The control words into the car, and it is stepped again.
void UnfreezeCar(std::int16_t slot);
void ClearRaceRunning();
// No human car of the live list is faster than 4 ft/s.
[[nodiscard]] bool RacersStopped();
void CopyCarControls(CarState& car);

// The rotation not yet drawn (for tests and the game reset).
void ResetRaceSetup();

} // namespace cvn
