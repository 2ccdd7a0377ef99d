#include "game/race/CarModelInstances.h"

#include "game/race/RaceState.h"

#include <algorithm>
#include <iterator>

namespace cvn {

namespace {

struct EmptyCarInstances
{
    EmptyCarInstances()
    {
        for (auto& ids : CarInstances) {
            std::fill(std::begin(ids), std::end(ids), -1);
        }
    }
};

} // namespace

std::int32_t CarInstances[kCarInstanceSlots][kCarInstanceCount];
const EmptyCarInstances gEmptyCarInstances;

// STAND-IN for the car's world objects (see LoadCarModels): none is made.
void CreateCarInstances(std::int16_t, bool) {}

// STAND-IN for the car part records (see LoadCarModels).
void InstallCarPartCallbacks(std::int16_t) {}

// STAND-IN for the car parts' visibility (see LoadCarModels).
void SetCarPartVisible(std::int16_t, bool) {}

// STAND-IN for the car model table: the model lookups come with the car
// model instances; until then a load resolves nothing.
void LoadCarModels(bool) {}

// STAND-IN for the car instance table (see LoadCarModels).
void ClearCarInstances() {}

// STAND-IN for the car's world objects (see LoadCarModels): no object is made,
// but the view takes its slot as the body's id so that the car counts as built.
void UpdateCarVisual(std::int16_t slot, std::int16_t, bool)
{
    if (slot >= 0 && slot < kCarSlots && gCarView[slot].body_object < 0) {
        gCarView[slot].body_object = slot;
    }
}

// STAND-IN for the car's flashing light (see LoadCarModels).
void StartCarFlash(std::int16_t) {}

// STAND-IN for the car part callbacks (see LoadCarModels).
void RunCarPartCallbacks(std::int16_t) {}

// STAND-IN for the car's world objects (see LoadCarModels): the body ids the
// stand-in hands out are no world objects, so there is nothing to place.
void SetCarBodyTransform(std::int16_t, const Vec3&, const float*) {}

// STAND-IN for the finish-lap texture (see LoadCarModels).
void ApplyFinishTexture(std::int16_t) {}

} // namespace cvn
