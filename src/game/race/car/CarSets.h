#pragma once
// The car asset folders of a race: which car each slot drives, in which
// colour folder, and the loading of those folders.

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

inline constexpr int kCarSetCount = 12;
// Colour 8 is the drone look.
inline constexpr std::uint32_t kDroneLookColour = 8;

// Loader indices of the loaded car folders.
extern std::int32_t gCarSetIds[kCarSetCount];

// car 0..11, colour 0..7: "CARS/CAR{car+1}/COL{colour+1}". Colour 8: cars 1,
// 2, 4 and 7 use colour 6 of their own folder; cars 8..11 use drones 4, 1, 2
// and 7; cars 0, 3, 5 and 6 use the drone of their own number.
std::string GetCarModelPath(std::uint32_t car, std::uint32_t colour);

// The 12 cars in the colour of this cabinet's node.
std::vector<std::string> CarSetsForColour();
// Every car in every colour (9 with the drone look), car-major.
std::vector<std::string> AllCarSets(bool with_drone_look);

// The asynchronous race load: chooses the cars of the eight slots (seeded
// from the first human slot's node so linked cabinets agree) and names their
// folders; the local slot takes the player's colour and gives its own colour
// number to the slot of that colour.
std::vector<std::string> RaceCarSets();
// The synchronous race load: the same choices, colour = slot, each folder
// loaded at once; false at the first folder that fails.
bool LoadRaceCarSets();
// The 12 cars in this cabinet's colour; false at the first failure.
bool LoadAllCarSets();
// The loader indices of an asynchronous load, in order.
void StoreLoadedCarSets(const std::vector<int>& ids);

} // namespace cvn
