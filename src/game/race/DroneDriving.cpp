/*
 * Maps each car's follower onto the drone paths held in gDronePathBuffer and reads leader-path
 * points for other code. Every read first checks that the buffer holds a whole path file and that
 * the point is in range, and otherwise yields -1, 0 or a zero vector. ResetDroneFollower places
 * both the simulation follower and its render copy in CarView at once. SyncFollowerToCheckpoint
 * only queues a pending point for the simulation follower but moves the render copy immediately.
 */
#include "game/race/DroneDriving.h"

#include "core/GameTimer.h"
#include "game/race/Checkpoints.h"
#include "game/race/DronePathFile.h"
#include "game/race/RaceState.h"

#include <algorithm>
#include <iterator>

namespace cvn {
namespace {

constexpr float kResetAlong = 20.0f;
constexpr std::int32_t kLapJumpPoints = 100;
constexpr std::uint8_t kSyncLaps = 2;

bool PathsLoaded()
{
    return gDronePathBuffer.size() == kDronePathFileSize;
}

bool InPath(std::int32_t point)
{
    return point >= 0 && point < kMaxDronePathPoints;
}

// This path's point matching leader point k, -1 when none.
std::int32_t LeaderMap(std::int16_t path, std::int32_t k)
{
    if (!PathsLoaded() || !InPath(k) || path < 0 || path >= kDronePathCount) {
        return -1;
    }
    return ReadDronePoint(gDronePathBuffer.data(), path, k).leader_map;
}

} // namespace

DroneFollower gDroneFollower[8];

// STAND-IN for the drone driver: until it comes a drone's controls stay as
// they were set (tests and the race set-up fill them).
void DroneStep(CarState&) {}

// STAND-IN for the render follower (see DroneStep): it stays where it was put.
void UpdateRenderFollower(std::int16_t) {}

void ResetDroneFollower(CarState& car, std::int32_t leaderPoint)
{
    if (car.slot < 0 || car.slot >= kCarSlots) {
        return;
    }
    std::int32_t k = leaderPoint;
    if (PathsLoaded()) {
        const DronePathHeader leader = ReadDronePathHeader(gDronePathBuffer.data(), kLeaderPath);
        // A leader point past the path's last point is pulled back by the wrap count, e.g.
        // last_point 500, wrap_points 480, k 510 gives 30. With no paths loaded, k is kept as
        // given.
        if (k > leader.last_point) {
            k -= leader.wrap_points;
        }
    }
    DroneFollower& follower = gDroneFollower[car.slot];
    std::int32_t point = LeaderMap(follower.path, k);
    // No match, unloaded paths or an out-of-range path index all put the follower onto the leader
    // path at k.
    if (point == -1) {
        follower.path = kLeaderPath;
        point = k;
    }
    follower.point = point;
    follower.along = kResetAlong;
    follower.lateral = 0.0f;
    follower.stamp_ms = GameClockLow();
    // A reset drops any sync point still queued.
    follower.pending_point = kNoPendingPoint;
    DroneFollower& render = gCarView[car.slot].follower;
    render.point = k;
    render.along = kResetAlong;
    render.lateral = 0.0f;
}

void SyncFollowerToCheckpoint(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots) {
        return;
    }
    const std::int16_t checkpoint = gCarState[slot].checkpoint;
    if (checkpoint < 0 || checkpoint >= kMaxCheckpoints) {
        return;
    }
    const std::int16_t entry = gRaceRoute.checkpoint_entry[checkpoint];
    if (entry < 0 || entry >= kRaceRouteEntries) {
        return;
    }
    const std::int16_t point = gRaceRoute.leader_point[entry];
    // The simulation follower only gets the point queued here, while the render copy below jumps
    // now.
    gDroneFollower[slot].pending_point = static_cast<std::uint16_t>(point);
    DroneFollower& render = gCarView[slot].follower;
    // A backward jump of more than 100 points counts as a lap wrap, e.g. render 450 and point 300:
    // 300 + 100 < 450, so follower_laps grows by 2.
    if (point + kLapJumpPoints < render.point) {
        gCarView[slot].follower_laps =
            static_cast<std::uint8_t>(gCarView[slot].follower_laps + kSyncLaps);
    }
    render.point = point;
}

std::int32_t LeaderPointCount()
{
    if (!PathsLoaded()) {
        return 0;
    }
    const DronePathHeader leader = ReadDronePathHeader(gDronePathBuffer.data(), kLeaderPath);
    // Keeps a bad header count inside 0..kMaxDronePathPoints for callers that loop over points.
    return std::clamp<std::int32_t>(leader.point_count, 0, kMaxDronePathPoints);
}

float LeaderPointSpeed(std::int32_t point)
{
    if (!PathsLoaded() || !InPath(point)) {
        return 0.0f;
    }
    return ReadDronePoint(gDronePathBuffer.data(), kLeaderPath, point).speed;
}

Vec3 LeaderPointPosition(std::int32_t point)
{
    if (!PathsLoaded() || !InPath(point)) {
        return {};
    }
    const DronePoint p = ReadDronePoint(gDronePathBuffer.data(), kLeaderPath, point);
    return {p.x, p.y, p.z};
}

void ResetDroneDriving()
{
    std::fill(std::begin(gDroneFollower), std::end(gDroneFollower), DroneFollower{});
    // Value-initialised followers are then marked with no pending point, so none starts with a
    // queued sync.
    for (DroneFollower& follower : gDroneFollower) {
        follower.pending_point = kNoPendingPoint;
    }
}

} // namespace cvn
