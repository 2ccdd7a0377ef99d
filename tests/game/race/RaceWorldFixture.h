#pragma once
// Named loaders for the car, effect and track item models: one folder per
// car with its 29 "TEMP" parts, and an effects folder with every effect and
// track model name but the ones a test leaves out, the effect textures and
// "FINISH". Helpers read back what the world objects show.

#include "RaceTestSupport.h"

#include "assets/ObjectHandle.h"
#include "fixtures/AssetRomDescription.h"

#include <cstdint>
#include <set>
#include <string>

namespace cvn::test {

// Every name of the model table from 348 on but the missing ones, each
// radius 1 with one level of four faces (SquareLevel), plus the 39 effect textures and
// "FINISH".
fixtures::RomFolder EffectsFolder(const std::set<std::string>& missing = {});

class RaceWorldTest : public RaceTest
{
protected:
    // Registers car folders for cars 0..cars-1 (gCarSetIds; the other cars
    // share car 0's) and the effects folder, then loads the model table and
    // the effect textures.
    void LoadModels(bool race, int cars, const std::set<std::string>& missing = {});
    // A live racing car at the origin with a valid pose, facing +x (sim).
    void PlaceCar(std::int16_t slot);
    // Race set-up's visuals for the live cars.
    void BuildCars();
};

// The name of the object a handle names, "" for 0 or none.
[[nodiscard]] std::string ObjectNameOf(ObjectHandle handle);
// The name of the model a world object shows.
[[nodiscard]] std::string InstanceModel(std::int32_t instance);
[[nodiscard]] bool SelfHidden(std::int32_t instance);
// Polygon records in use.
[[nodiscard]] int LivePolygons();

} // namespace cvn::test
