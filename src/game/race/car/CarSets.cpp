/*
 * Chooses the car each race slot drives and turns car and colour pairs into texture folder names,
 * which are loaded into gCarSetIds. GetCarModelPath maps a pair to a folder, with colour 8
 * redirected through the drone-look table. RaceCarSets and LoadRaceCarSets both call
 * ChooseRaceCars first, so the seeded generator fixes the non-human cars before any name is built.
 * The asynchronous path returns names and later hands back the loader indices through
 * StoreLoadedCarSets, while the synchronous paths load at once and stop at the first failure.
 */
#include "game/race/car/CarSets.h"

#include "assets/AssetPaths.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/Saturate.h"
#include "game/race/car/CarLevels.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceState.h"
#include "scene/TextureBanks.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr std::uint32_t kCarColours = 8;
constexpr std::uint32_t kDroneLookOwnColour = 6;
constexpr float kCarChoices = 12.0f;
constexpr std::uint8_t kLastCar = kCarModelCount - 1;

// The folder of each car in the drone look: a colour of its own folder, or a
// drone folder.
struct DroneLook
{
    bool ownFolder;
    std::uint32_t number;
};

constexpr DroneLook kDroneLooks[kCarModelCount] = {{false, 0},
                                                   {true, kDroneLookOwnColour},
                                                   {true, kDroneLookOwnColour},
                                                   {false, 3},
                                                   {true, kDroneLookOwnColour},
                                                   {false, 5},
                                                   {false, 6},
                                                   {true, kDroneLookOwnColour},
                                                   {false, 4},
                                                   {false, 1},
                                                   {false, 2},
                                                   {false, 7}};

// Every cabinet of a linked race draws the same cars: the generator is seeded
// from the first human slot's node; the humans keep their choice.
void ChooseRaceCars()
{
    // Only the first human slot seeds the generator. With no human slot, the generator is not
    // reseeded.
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (gCarState[slot].driver == kHumanDriver) {
            SeedGameRand(static_cast<std::uint32_t>(gLinkNodes[slot].start_nanos));
            break;
        }
    }
    for (int slot = 0; slot < kCarSlots; ++slot) {
        if (gCarState[slot].driver == kHumanDriver) {
            continue;
        }
        // std::min keeps the choice at 11 or below, whatever the conversion yields.
        const auto choice = SaturateTo<std::uint8_t>(RandomFloat(kCarChoices));
        gRaceSlot[slot].car_choice = std::min(choice, kLastCar);
    }
}

} // namespace

std::int32_t gCarSetIds[kCarSetCount];

std::string GetCarModelPath(std::uint32_t car, std::uint32_t colour)
{
    // Colours other than 8, and cars without a drone-look entry, take the plain car folder.
    if (colour != kDroneLookColour || car >= kCarModelCount) {
        return GetCarPath(car, colour);
    }
    const DroneLook& look = kDroneLooks[car];
    return look.ownFolder ? GetCarPath(car, look.number) : GetDronePath(look.number);
}

std::vector<std::string> CarSetsForColour()
{
    std::vector<std::string> names;
    for (std::uint32_t car = 0; car < kCarModelCount; ++car) {
        // The node's slot number serves as the colour.
        names.push_back(GetCarModelPath(car, gLocalSlot));
    }
    return names;
}

std::vector<std::string> AllCarSets(bool with_drone_look)
{
    // The list is car-major, so with the drone look, car 2 in colour 3 sits at index 2 × 9 + 3 =
    // 21.
    const std::uint32_t colours = with_drone_look ? kCarColours + 1 : kCarColours;
    std::vector<std::string> names;
    for (std::uint32_t car = 0; car < kCarModelCount; ++car) {
        for (std::uint32_t colour = 0; colour < colours; ++colour) {
            names.push_back(GetCarModelPath(car, colour));
        }
    }
    return names;
}

std::vector<std::string> RaceCarSets()
{
    ChooseRaceCars();
    std::vector<std::string> names;
    for (std::uint32_t slot = 0; slot < kCarSlots; ++slot) {
        std::uint32_t colour = slot;
        // The local slot and the slot numbered as the player's colour swap colours. For example,
        // with local slot 2 and colour 5, slot 2 uses colour 5, slot 5 uses colour 2, and the
        // other slots keep their own.
        if (slot == gLocalSlot) {
            colour = gCarColour;
        } else if (slot == gCarColour) {
            colour = gLocalSlot;
        }
        names.push_back(GetCarModelPath(gRaceSlot[slot].car_choice, colour));
    }
    return names;
}

bool LoadRaceCarSets()
{
    ChooseRaceCars();
    for (std::uint32_t slot = 0; slot < kCarSlots; ++slot) {
        // Here the colour is always the slot, with no swap, and each folder is loaded at once.
        gCarSetIds[slot] =
            LoadTextureBank(GetCarModelPath(gRaceSlot[slot].car_choice, slot), false);
        if (gCarSetIds[slot] < 0) {
            return false;
        }
    }
    return true;
}

bool LoadAllCarSets()
{
    for (std::uint32_t car = 0; car < kCarModelCount; ++car) {
        gCarSetIds[car] = LoadTextureBank(GetCarModelPath(car, gLocalSlot), false);
        if (gCarSetIds[car] < 0) {
            return false;
        }
    }
    return true;
}

void StoreLoadedCarSets(const std::vector<int>& ids)
{
    // At most 12 indices are copied. Extra indices are dropped, and with fewer, the later entries
    // keep their old values.
    const std::size_t count = std::min<std::size_t>(ids.size(), kCarSetCount);
    std::copy_n(ids.begin(), count, gCarSetIds);
}

} // namespace cvn
