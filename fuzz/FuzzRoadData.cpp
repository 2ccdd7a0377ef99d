// roaddat.rom: the input is a track's road file. A road that loads must then
// answer the wheels' road queries anywhere over its quadtree. The loader
// raises std::runtime_error (std::ios_base::failure for a short header).

#include "FuzzSupport.h"

#include "game/race/car/CarSetup.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"
#include "game/race/track/RoadQueries.h"

#include <stdexcept>

namespace {

constexpr const char* kFolder = "TRACKS/TRACK1";
// The physics step's rate (1 / 5 ms).
constexpr float kInverseStep = 200.0f;
// Query points in feet: the centre, the corners and far outside.
constexpr cvn::Vec3 kQueries[] = {
    {0, 0, 0},        {600, 200, 1},   {-600, -200, -1}, {1200, -500, 3},
    {-1200, 500, -3}, {1e6f, 1e6f, 0}, {-1e6f, 0, 1e6f}, {30, -30, 0.5f},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    fuzz::WriteFileIn(fuzz::AssetRoot(), std::string(kFolder) + "/roaddat.rom", {data, size});
    ResetRoadData();
    CarState& car = gCarState[0];
    car = CarState{};
    InitCarDynamics(car);
    car.inv_dt = kInverseStep;
    try {
        LoadRoadData(kFolder);
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q) {
        const int wheel = q % 4;
        Vec3 local{};
        std::int32_t type = 0;
        float frame[9];
        WheelContact(car, kQueries[q], &local, &type, frame, wheel);
        static_cast<void>(WheelRoadForce(car, kQueries[q], {1, 2, 3}, frame, wheel));
    }
    return 0;
}
