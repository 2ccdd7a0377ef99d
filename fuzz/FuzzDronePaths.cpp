// dpath.rom: the input is spread over the eight paths of the 384000-byte file
// (fuzz/FuzzInputs.h). Every path of a file that loads is walked both ways, as
// the drones step along it. Then the paths are set up for a race and a drone
// is reset onto each path the race can put it on, at leader points past the
// leader path's last point (where wrap_points takes it back) and past its end,
// and steps from there. A reset or stepped follower must stand on a point of
// its path, which the loader's checks promise: otherwise the target aborts.
// The loader raises std::runtime_error.

#include "FuzzInputs.h"
#include "FuzzSupport.h"

#include "core/FixedFrame.h"
#include "core/GameClock.h"
#include "fixtures/DroneWeightsWriter.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/records/CarState.h"
#include "game/race/records/CarView.h"
#include "game/race/records/DroneRecords.h"
#include "game/race/records/RaceState.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kFolder = "TRACKS/TRACK1";
// Steps along each path, each way: past the end of the seeds' paths, so their
// loops are taken.
constexpr int kWalkSteps = 256;

// The drone's car slot; the game's followers are kept by slot.
constexpr std::int16_t kDroneSlot = 1;
// Its speed (ft/s) and simulation step (s): a car under way, so the driver
// steers and keeps its speed rather than starting off.
constexpr float kDroneSpeed = 100.0f;
constexpr float kDroneStep = 0.005f;
// A weight for every term, so that paths may win a branch on their scores.
constexpr float kBranchWeight = 1.0f;
// Past the 500 ms between a drone's chances to choose its path.
constexpr std::int64_t kBranchWaitMs = 501;

[[noreturn]] void Fail(const char* what, std::int16_t path, std::int32_t point)
{
    std::fprintf(stderr, "drone paths: %s at point %d of path %d\n", what, point, path);
    std::abort();
}

// A follower on a path with points stands on one of them.
void CheckOnPath(const char* what, std::int16_t path, std::int32_t point)
{
    if (path < 0 || path >= cvn::kDronePathCount) {
        Fail(what, path, point);
    }
    const std::int32_t count =
        cvn::ReadDronePathHeader(cvn::gDronePathBuffer.data(), path).point_count;
    if (count > 0 && (point < 0 || point >= count)) {
        Fail(what, path, point);
    }
}

// The drone's car, new on its slot: upright and under way.
cvn::CarState& FreshDrone()
{
    using namespace cvn;
    CarState& car = gCarState[kDroneSlot];
    car = CarState{};
    car.slot = kDroneSlot;
    car.driver = kComputerDriver;
    car.drone_here = 1;
    SetFrameIdentity(car.orient_frame);
    car.dt = kDroneStep;
    car.inv_dt = 1.0f / kDroneStep;
    car.speed = kDroneSpeed;
    car.world_vel = {kDroneSpeed, 0.0f, 0.0f};
    car.drone_speed_factor = 1.0f;
    gCarView[kDroneSlot] = CarView{};
    return car;
}

// A point's position; the origin for a point outside the records.
cvn::Vec3 PointPosition(std::int16_t path, std::int32_t point)
{
    using namespace cvn;
    if (point < 0 || point >= kMaxDronePathPoints) {
        return {};
    }
    const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), path, point);
    return {p.x, p.y, p.z};
}

// The drone reset onto path at the leader point, then one drone step and one
// render follower update from the point it was put on.
void ResetAndStep(std::int16_t path, std::int32_t leaderPoint)
{
    using namespace cvn;
    CarState& car = FreshDrone();
    CarView& view = gCarView[kDroneSlot];
    DroneFollower& follower = gDroneFollower[kDroneSlot];
    follower.path = path;

    ResetDroneFollower(car, leaderPoint);
    CheckOnPath("reset follower", follower.path, follower.point);
    CheckOnPath("reset render follower", kLeaderPath, view.follower.point);

    car.position = PointPosition(follower.path, follower.point);
    car.render_pos = car.position;
    view.position_sim = car.position;
    gGameClockMs.fetch_add(kBranchWaitMs);
    DroneStep(car);
    CheckOnPath("stepped follower", follower.path, follower.point);
    UpdateRenderFollower(kDroneSlot);
    CheckOnPath("stepped render follower", kLeaderPath, view.follower.point);
}

} // namespace

void cvn::fuzz::Prepare()
{
    using namespace cvn;
    fixtures::DroneWeights weights{};
    for (auto& block : weights) {
        for (auto& row : block) {
            row.fill(kBranchWeight);
        }
    }
    const std::string file = fixtures::DroneWeightsFile(weights);
    fuzz::WriteFileIn(fuzz::AssetRoot(), "DRONETEST/temp0.rom",
                      {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    static std::vector<std::uint8_t> file;
    fuzz::ExpandDronePaths({data, size}, file);
    fuzz::WriteFileIn(fuzz::AssetRoot(), std::string(kFolder) + "/dpath.rom", file);
    ResetDronePaths();
    try {
        LoadDronePaths(kFolder);
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (std::int16_t path = 0; path < kDronePathCount; ++path) {
        std::int32_t point = 0;
        for (int step = 0; step < kWalkSteps; ++step) {
            point = NextPathPoint(point, path);
        }
        for (int step = 0; step < kWalkSteps; ++step) {
            point = PrevPathPoint(point, path);
        }
        static_cast<void>(DronePathClass(path));
    }

    gGameClockMs.store(kGameClockResetMs);
    FreshDrone();
    ResetDroneDriving();
    InitDronePaths();
    // A drone goes on the leader path or on its home path, an enabled one.
    std::vector<std::int16_t> paths{kLeaderPath};
    for (std::int16_t k = 0; k < gEnabledPathCount; ++k) {
        if (gEnabledPaths[k] != kLeaderPath) {
            paths.push_back(gEnabledPaths[k]);
        }
    }
    // wrap_points takes back a leader point past last_point; a point past the
    // leader path's end may come from the route.
    const DronePathHeader leader = ReadDronePathHeader(gDronePathBuffer.data(), kLeaderPath);
    const std::int32_t leaderPoints[] = {0, leader.last_point, leader.last_point + 1,
                                         leader.point_count - 1, kMaxDronePathPoints};
    for (const std::int16_t path : paths) {
        for (const std::int32_t leaderPoint : leaderPoints) {
            ResetAndStep(path, leaderPoint);
        }
    }
    return 0;
}
