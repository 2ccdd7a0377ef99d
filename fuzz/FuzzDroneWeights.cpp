// DRONETEST/temp0.rom: the input is the drones' branch weights. They are
// loaded and then score every enabled path at a branch point, for every track
// block and drone rank, over a fixed track with branching paths. A missing or
// unreadable file raises std::ios_base::failure (a std::runtime_error).

#include "FuzzSupport.h"

#include "fixtures/TrackBuilder.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/records/DroneRecords.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"

#include <stdexcept>

namespace {

constexpr const char* kFolder = "TRACKS/TRACK1";
// A branch point of the fixed track (every fifth leader point is one).
constexpr std::int32_t kBranchPoint = 5;
constexpr float kHeading[2] = {1.0f, 0.0f};

} // namespace

void cvn::fuzz::Prepare()
{
    using namespace cvn;
    fixtures::TrackBuilder track;
    track.Oval({.straight = 1000,
                .radius = 300,
                .loop = {.path_offsets = {20.0, -20.0},
                         .path_classes = {0, 7, 3},
                         .branch_every = kBranchPoint}});
    track.Write(fuzz::AssetRoot(), kFolder);
    LoadRoadData(kFolder);
    LoadDronePaths(kFolder);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    fuzz::WriteFileIn(fuzz::AssetRoot(), "DRONETEST/temp0.rom", {data, size});
    try {
        LoadDronePathWeights();
    } catch (const std::runtime_error&) {
        return 0;
    }
    const DronePoint at = ReadDronePoint(gDronePathBuffer.data(), 1, kBranchPoint);
    CarState car{};
    car.render_pos = {at.x, at.y, at.z};
    car.world_vel = {at.speed, 0, 0};
    DroneFollower follower{};
    follower.point = kBranchPoint;
    follower.home_path = 1;
    for (const auto& block : gDronePathWeights) {
        for (const auto& row : block) {
            for (std::int16_t path = 0; path < 3; ++path) {
                static_cast<void>(BranchScore(car, follower, path, kBranchPoint, row, nullptr));
                static_cast<void>(BranchScore(car, follower, path, kBranchPoint, row, kHeading));
            }
        }
    }
    return 0;
}
