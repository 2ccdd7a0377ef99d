#pragma once
// Putting cars back on the road: at the race start on their grid places, and
// after a crash, a stuck spell or the abort button by a scripted flight of
// 1.5 s to a point ahead on the race route, as far as the race's pace would
// have carried the car meanwhile (1.1 times the leader path's speed for a
// solid car, 0.8 for one that was already a ghost).
//
// Kept from the arcade: road_pos holds render axes after a car is taken out
// where it is and simulation axes after a start placement; the flight's clock
// is a 16-bit difference. Changed on purpose: the flight's start attitude is
// the car's published attitude turned back into simulation axes exactly (the
// arcade's conversion swapped two elements of its last row, which gave a
// singular matrix), and the route search for the landing entry stops at the end
// of the route.

#include "core/GameVector.h"
#include "game/race/records/CarState.h"

#include <cstdint>

namespace cvn {

// A grid place: longitudinal and lateral offset (ft) from the placement point.
struct GridPlace
{
    float longitudinal;
    float lateral;
};

inline constexpr int kGridPlaces = 16;
// Places 0..7 at the race start (by drone number), slot + 8 after a recovery.
extern const GridPlace StartGrid[kGridPlaces];
// The top of each car's recovery flight (simulation axes).
extern Vec3 gRecoverMidpoint[8];

// Where the car comes back: mode 2 where it is now (the flight follows), mode
// 0 at its start checkpoint (or the attract race's start section).
// PlaceCarOnRoad mode that keeps the car where it is.
inline constexpr std::int16_t kPlaceWhereItIs = 2;
void PlaceCarOnRoad(std::int16_t mode, CarState& car);
// Puts the car down at once (after a mode-0 placement) or starts its flight.
void RecoverCar(CarState& car);
// One simulation tick of the flight.
void UpdateMotionRecord(CarState& car);
// At the start of a race frame: the cars whose flight ended are put down.
void FinishPendingRespawns();

// The route distance (ft) of the point where the car left the race.
[[nodiscard]] float RecoveryRouteDistance(const CarState& car);

// Midpoints cleared (for tests and the game reset).
void ResetCarRecovery();

} // namespace cvn
