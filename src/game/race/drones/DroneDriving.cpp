/*
 * Keeps, for every car slot, a DroneFollower that tracks which path and segment the car is on, and
 * a DroneControl that holds its pedal integrator and last aims; both arrays are indexed by slot.
 * Path data comes from gDronePathBuffer, and every reader returns a default value until the buffer
 * holds exactly the file's size. InitDronePaths must run after the paths are loaded and before the
 * first DroneStep: it lists the enabled paths, mirrors them once, loads weights and places the
 * followers. Checkpoint syncs reach DroneStep through pending_point, while a second follower per
 * slot in gCarView stays on the leader path and counts laps.
 */
#include "game/race/drones/DroneDriving.h"

// The drone driver. Each drone step moves the car's follower along its path,
// picks a target speed and a point 80 ft ahead, dodges a car in its lane and
// writes accelerator, brake and steering where a human's inputs would go.
//
// Kept from the arcade: the truncating integer casts of the brake and steering
// words; DroneSteer scales the follower's own aim lateral by 1.8; kind 3 keeps
// the last raw aim; the branch speed term compares squared speeds with 73.335;
// one drone in turn may branch every 500 ms; stepping back from point 0 stays
// there on tracks 0 and 3.

#include "assets/AssetFile.h"
#include "core/GameMatrix.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/GameVector.h"
#include "core/Saturate.h"
#include "game/race/car/Tyres.h"
#include "game/race/drones/DronePathFile.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/records/DroneRecords.h"
#include "game/race/records/RaceState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

namespace cvn {
namespace {

constexpr float kResetAlong = 20.0f;
constexpr std::uint8_t kSyncLaps = 2;
// Cursor value for no turn holder, when any drone may branch.
constexpr std::int16_t kNoCursor = -1;
constexpr std::int32_t kBranchEveryMs = 500;
constexpr std::int16_t kStayAtStartTracks[] = {0, 3};
// Tied by the static_assert below to exactly three weight blocks.
constexpr std::size_t kWeightFileLimit = 576;
// Blocks 0..2 come from the file; the others copy block 1.
constexpr int kFileWeightBlocks = 3;
constexpr const char* kWeightFile = "temp0.rom";
// Byte 3 of the y field of each point record. For a little-endian IEEE float, 0x80 there is the
// sign bit, so the xor negates y.
constexpr std::size_t kYOffset = 4;
constexpr std::size_t kSignByte = 3;
constexpr std::uint8_t kByteSignBit = 0x80;

// Speed and steering.
constexpr float kScaledFrom = 100.0f;
constexpr float kFinalStretchScale = 0.9f;
// Target speeds never drop below 28.
constexpr float kSpeedFloor = 28.0f;
constexpr float kLookAhead = 80.0f;
constexpr float kMinSegment = 0.01f;
constexpr float kMinLookSegment = 0.00001f;
// Pedal command per unit of speed error, on the 0..4096 pedal scale.
constexpr double kControlGain = 750.0;
constexpr double kSpeedMargin = 1.05;
constexpr std::int32_t kControlFull = 4096;
constexpr std::int32_t kBrakeFrom = -3000;
// 4096 / (pi / 2), so an aim straight ahead, at angle pi / 2, maps to steering 0.
constexpr float kSteerGain = 2607.6f;
constexpr float kAimLateralScale = 1.8f;

// Stuck test.
constexpr std::int32_t kStuckPoint = 10;
constexpr std::int32_t kStuckMs = 1000;
constexpr float kStuckOffset = 100.0f;

// Branch scores.
constexpr float kNearPointSq = 400.0f;
constexpr float kNearLine = 10.0f;
constexpr float kSpeedWindow = 73.335f;
// A heading is used only at 50 or more planar speed (50 squared).
constexpr float kHeadingSpeedSq = 2500.0f;
constexpr float kClassScale = 10.0f;

// One drone in turn may choose a path: the clock of the last chance and the
// computer-car list entry whose turn it is.
std::int32_t gBranchClockMs = 0;
std::int16_t gBranchCursor = kNoCursor;

bool PathsLoaded()
{
    // Only a buffer of exactly the file's size counts as loaded, and every reader checks it.
    return gDronePathBuffer.size() == kDronePathFileSize;
}

bool InPath(std::int32_t point)
{
    return point >= 0 && point < kMaxDronePathPoints;
}

bool ValidPath(std::int16_t path)
{
    return path >= 0 && path < kDronePathCount;
}

DronePathHeader Header(std::int16_t path)
{
    // An invalid path gives a default header instead of a read past the buffer.
    if (!PathsLoaded() || !ValidPath(path)) {
        return {};
    }
    return ReadDronePathHeader(gDronePathBuffer.data(), path);
}

DronePoint Point(std::int16_t path, std::int32_t point)
{
    // An invalid path or point gives a default point.
    if (!PathsLoaded() || !ValidPath(path) || !InPath(point)) {
        return {};
    }
    return ReadDronePoint(gDronePathBuffer.data(), path, point);
}

Vec3 PointPosition(std::int16_t path, std::int32_t point)
{
    const DronePoint p = Point(path, point);
    return {p.x, p.y, p.z};
}

// This path's point matching leader point k, -1 when none. Only the records
// of the leader path's points hold checked matches.
std::int32_t LeaderMap(std::int16_t path, std::int32_t k)
{
    if (k < 0 || k >= LeaderPointCount() || !ValidPath(path)) {
        return -1;
    }
    return Point(path, k).leader_map;
}

bool StaysAtStart()
{
    return std::find(std::begin(kStayAtStartTracks), std::end(kStayAtStartTracks), gTrackIndex) !=
           std::end(kStayAtStartTracks);
}

std::int32_t TrackBlock()
{
    // Tracks beyond the weight blocks use the last block.
    return std::clamp<std::int32_t>(gTrackIndex, 0, kDroneWeightBlocks - 1);
}

void MirrorPaths()
{
    // Negates each point's y in place for every enabled path. InitDronePaths sets
    // gDronePathsMirrored so a second call cannot flip them back.
    for (std::int32_t k = 0; k < gEnabledPathCount; ++k) {
        const std::int16_t path = gEnabledPaths[k];
        const std::int32_t count =
            std::clamp<std::int32_t>(Header(path).point_count, 0, kMaxDronePathPoints);
        for (std::int32_t i = 0; i < count; ++i) {
            // Point i lives in record i + 1 of its path's block; the first record is skipped.
            const std::size_t at = static_cast<std::size_t>(path) * kDronePathStride +
                                   static_cast<std::size_t>(i + 1) * kDronePathRecordSize +
                                   kYOffset + kSignByte;
            gDronePathBuffer[at] ^= kByteSignBit;
        }
    }
}

// Where the car stands on the follower's segment (2D).
void LocateOnPathSegment(const Vec3& position, DroneFollower& f)
{
    // Segment from the current point to the next, plus the one after for bend, all in the x-y
    // plane.
    const Vec3 p0 = PointPosition(f.path, f.point);
    const std::int32_t n1 = NextPathPoint(f.point, f.path);
    const Vec3 p1 = PointPosition(f.path, n1);
    const Vec3 p2 = PointPosition(f.path, NextPathPoint(n1, f.path));
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    f.segment_length = length;
    float ux = 0.0f;
    float uy = 0.0f;
    // A segment of 0.01 or shorter has no direction, so along, lateral and bend all come out 0.
    if (length > kMinSegment) {
        ux = dx / length;
        uy = dy / length;
    }
    const float rx = position.x - p0.x;
    const float ry = position.y - p0.y;
    // along is the distance past p0 along the segment and may be negative or exceed its length.
    // lateral is positive on the counter-clockwise side of travel, and bend is how far p2 lies on
    // that side.
    f.along = rx * ux + ry * uy;
    f.lateral = ux * ry - uy * rx;
    f.bend = ux * (p2.y - p0.y) - uy * (p2.x - p0.x);
}

// The next computer car simulated here after the cursor, wrapping.
void MoveBranchCursor()
{
    const std::int32_t count = std::clamp<std::int32_t>(gComputerCount, 0, kCarSlots);
    if (count == 0) {
        gBranchCursor = kNoCursor;
        return;
    }
    // Starts one entry after the cursor (entry 0 from no cursor) and stops at the first entry
    // whose car is simulated here. With none, count steps bring it back to where it started.
    std::int32_t cursor = (std::max<std::int32_t>(gBranchCursor, -1) + 1) % count;
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int16_t slot = gComputerCars[cursor];
        if (slot >= 0 && slot < kCarSlots && gCarState[slot].drone_here != 0) {
            break;
        }
        cursor = (cursor + 1) % count;
    }
    gBranchCursor = static_cast<std::int16_t>(cursor);
}

bool CursorAllows(const CarState& car)
{
    if (gBranchCursor == kNoCursor) {
        return true;
    }
    const std::int32_t cursor = gBranchCursor;
    // While a cursor is set, only the car in that list entry may branch.
    return cursor >= 0 && cursor < kCarSlots && gComputerCars[cursor] == car.slot;
}

float DistanceFromLine(const Vec3& q, const Vec3& p, const Vec3& n)
{
    const Vec3 dir = n - p;
    const Vec3 c = Cross(q - p, dir);
    // |(q - p) x dir| / |dir|: the distance from q to the infinite line through p and n, so
    // callers need n distinct from p.
    return std::sqrt(Dot(c, c) / Dot(dir, dir));
}

} // namespace

float BranchScore(const CarState& car, const DroneFollower& f, std::int16_t path, std::int32_t i,
                  const float w[kDroneWeights], const float* heading)
{
    const Vec3 p = PointPosition(path, i);
    const Vec3 n = PointPosition(path, NextPathPoint(i, path));
    float score = 0.0f;
    const Vec3 toCar = car.render_pos - p;
    const Vec3 segment = n - p;
    // Position term w[0] applies only within 20 of the point and 10 of the line: it is 1 at the
    // line and 0.6 at 4 away.
    if (Dot(toCar, toCar) < kNearPointSq && std::sqrt(Dot(segment, segment)) > kMinSegment) {
        const float d = DistanceFromLine(car.render_pos, p, n);
        if (d < kNearLine) {
            score = w[0] * (1.0f - 0.1f * d);
        }
    }
    const Vec3& v = car.world_vel;
    const float pathSpeed = Point(path, i).speed;
    // Speed term w[2] compares squared speeds: equal gives the full w[2], and a difference of 36.7
    // gives half.
    const float e = std::fabs((v.z * v.z + v.x * v.x + v.y * v.y) - pathSpeed * pathSpeed);
    if (e < kSpeedWindow) {
        score += w[2] * (1.0f - e / kSpeedWindow);
    }
    // w[3] goes to the drone's home path. w[5] goes to staying on the current path when its
    // current point has kind 2, 3 or 4.
    if (path == f.home_path) {
        score += w[3];
    }
    const std::int32_t kind = Point(f.path, f.point).kind & 0xFFFF;
    if (path == f.path && kind >= 2 && kind <= 4) {
        score += w[5];
    }
    // Heading term w[1] is full without a heading. Otherwise it is (1 + cos) / 2 of the planar
    // angle between heading and segment: 1 along it, 0.5 across, 0 against.
    if (heading == nullptr) {
        score += w[1];
    } else {
        const float length = std::sqrt(segment.x * segment.x + segment.y * segment.y);
        const float along =
            length > 0.0f ? (heading[0] * segment.x + heading[1] * segment.y) / length : 0.0f;
        score += w[1] * (1.0f + along) / 2.0f;
    }
    // w[4] scales with the path class, a tenth per class unit.
    score += w[4] * static_cast<float>(DronePathClass(path)) / kClassScale;
    return score;
}

namespace {

void ChooseBranch(const CarState& car, DroneFollower& f, std::int32_t now)
{
    // branch is a leader point index at which paths may be chosen; -1 marks points with no choice.
    const std::int32_t b = Point(f.path, f.point).branch;
    if (b == -1) {
        return;
    }
    float headingStore[2] = {car.world_vel.x, car.world_vel.y};
    const float speedSq = headingStore[0] * headingStore[0] + headingStore[1] * headingStore[1];
    const float* heading = nullptr;
    // Below 50 planar speed no heading is passed, which gives every path the full heading term.
    if (speedSq >= kHeadingSpeedSq) {
        const float length = std::sqrt(speedSq);
        headingStore[0] /= length;
        headingStore[1] /= length;
        heading = headingStore;
    }
    const std::int32_t rank =
        std::clamp<std::int32_t>(gCarView[car.slot].drone_rank, 0, kDroneWeightRows - 1);
    // Weights come from the track's block and the drone's rank row.
    const float* w = gDronePathWeights[TrackBlock()][rank];
    // A path wins only with a score above 0 and above every earlier one, so ties keep the earlier
    // enabled path.
    std::int16_t winner = -1;
    std::int32_t winnerPoint = 0;
    float best = 0.0f;
    for (std::int32_t k = 0; k < gEnabledPathCount; ++k) {
        const std::int16_t path = gEnabledPaths[k];
        const std::int32_t i = LeaderMap(path, b);
        if (i == -1) {
            continue;
        }
        const float score = BranchScore(car, f, path, i, w, heading);
        if (score > best) {
            best = score;
            winner = path;
            winnerPoint = i;
        }
    }
    // Switching restarts the progress clock and drops any pending point.
    if (winner >= 0 && winner != f.path) {
        f.path = winner;
        f.point = winnerPoint;
        f.stamp_ms = now;
        f.pending_point = kNoPendingPoint;
    }
}

void ChoosePathAndLocate(const CarState& car, DroneFollower& f, bool branching)
{
    const std::int32_t now = GameClockLow();
    // A pending leader point is one with none of kNoPendingPoint's bits set. It is mapped onto the
    // current path, or the follower falls back to the leader path at that point. A point past the
    // leader path's end is dropped.
    if ((f.pending_point & kNoPendingPoint) == 0) {
        const std::int32_t k = f.pending_point;
        if (k < LeaderPointCount()) {
            const std::int32_t point = LeaderMap(f.path, k);
            if (point == -1) {
                f.path = kLeaderPath;
                f.point = k;
            } else {
                f.point = point;
            }
            f.stamp_ms = now;
        }
        f.pending_point = kNoPendingPoint;
    }
    // Branching needs the shared clock to have moved on by over 500 ms and this car to hold the
    // turn; the cursor passes on before the choice.
    if (branching && now - gBranchClockMs > kBranchEveryMs && CursorAllows(car)) {
        MoveBranchCursor();
        gBranchClockMs = now;
        ChooseBranch(car, f, now);
    }
    LocateOnPathSegment(car.position, f);
}

void AdvanceOnPath(const CarState& car, DroneFollower& f)
{
    ChoosePathAndLocate(car, f, true);
    // Moves at most one point per call either way. Only a forward step restamps the clock read by
    // DroneStep's stuck test, and the relocation after a step does not branch again.
    if (f.along >= f.segment_length) {
        f.point = NextPathPoint(f.point, f.path);
        f.stamp_ms = GameClockLow();
    } else if (f.along < 0.0f) {
        f.point = PrevPathPoint(f.point, f.path);
    } else {
        return;
    }
    ChoosePathAndLocate(car, f, false);
}

void UpdatePathSpeed(DroneFollower& f)
{
    // t is the fraction of the segment covered, and the speeds of its two end points are blended
    // by it.
    const float t =
        f.segment_length != 0.0f ? std::clamp(f.along / f.segment_length, 0.0f, 1.0f) : 0.0f;
    const float here = Point(f.path, f.point).speed;
    const float next = Point(f.path, NextPathPoint(f.point, f.path)).speed;
    const float v = here + t * (next - here);
    const float lateral = std::fabs(f.lateral);
    // Lateral penalty 1 - lateral^2 / 32000: 40 off the path gives 0.95, and from 80 it holds at
    // 0.8. Below 0.1 there is no penalty.
    float g = 1.0f - 0.00003125f * f.lateral * f.lateral;
    if (lateral < 0.1f) {
        g = 1.0f;
    } else if (lateral > 80.0f) {
        g = 0.8f;
    }
    f.target_speed = std::max(v * g, kSpeedFloor);
}

Vec3 Interpolate(const Vec3& a, const Vec3& b, float fraction)
{
    return a + (b - a) * fraction;
}

void UpdateLookAhead(DroneFollower& f)
{
    // r is how far the point 80 ahead lies past the current segment's end. When it lies within the
    // segment, along 10 on a 200 segment aims 0.45 of the way.
    float r = f.along + kLookAhead - f.segment_length;
    const std::int32_t next = NextPathPoint(f.point, f.path);
    if (r <= 0.0f) {
        const float fraction =
            f.segment_length < kMinLookSegment
                ? 1.0f
                : std::clamp((f.along + kLookAhead) / f.segment_length, 0.0f, 1.0f);
        f.aim = Interpolate(PointPosition(f.path, f.point), PointPosition(f.path, next), fraction);
        return;
    }
    // At most one walk round the path: zero-length segments cannot hold it.
    const std::int32_t limit = std::max<std::int32_t>(Header(f.path).point_count, 1);
    std::int32_t i = next;
    for (std::int32_t n = 0; n < limit; ++n) {
        const std::int32_t j = NextPathPoint(i, f.path);
        const Vec3 a = PointPosition(f.path, i);
        const Vec3 b = PointPosition(f.path, j);
        const Vec3 step = b - a;
        const float d = std::sqrt(Dot(step, step));
        // Each further segment uses up its length, measured in 3D unlike the planar first one. The
        // aim lands (r + d) / d into the segment where r runs out.
        r -= d;
        if (r <= 0.0f) {
            const float fraction = d < kMinLookSegment ? 1.0f : std::clamp((r + d) / d, 0.0f, 1.0f);
            f.aim = Interpolate(a, b, fraction);
            return;
        }
        i = j;
    }
    // When the walk runs out, the aim is the last point reached.
    f.aim = PointPosition(f.path, i);
}

// The lane factor: 1 with nobody ahead in this car's lane, down to 0.9 close up.
float LaneFactor(const CarState& car)
{
    float q = 1.0f;
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        // Reads active_car of the first gCarCount entries, skipping invalid slots and this car.
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots || slot == car.slot) {
            continue;
        }
        Vec3 offset;
        TransposeTransform(offset, gCarState[slot].position - car.position, Orient(car));
        const float a = offset.x;
        const float c = offset.y;
        // Only cars ahead, within 300 (90000 is 300 squared) and within 8 sideways count.
        if (a * a + c * c > 90000.0f || a < 0.0f || std::fabs(c) > 8.0f) {
            continue;
        }
        // 1 - (100 - a) / 800 gives 0.9 at 20, 0.95 at 60 and 1 from 100, while closer than 20
        // stays 0.9. The closest car wins through the minimum.
        float m = 1.0f - (100.0f - a) / 800.0f;
        if (a < 20.0f) {
            m = 0.9f;
        } else if (a >= 100.0f) {
            m = 1.0f;
        }
        q = std::min(q, m);
    }
    return q;
}

void AvoidTraffic(const CarState& car, DroneFollower& f, DroneControl& control)
{
    const Vec3 world = f.aim - car.position;
    Vec3 d;
    // The aim in the car's body axes, x forward and y sideways.
    TransposeTransform(d, world, Orient(car));
    const float pathSpeed = Point(f.path, f.point).speed;
    // Standing still or with no time step, the target is 100 and the aim straight ahead, and the
    // aim memory is cleared.
    if (car.inv_dt == 0.0f || car.speed < 0.1f) {
        f.target_speed = 100.0f;
        f.aim = {d.x, 0.0f, d.z};
        control.last_aim = {};
        return;
    }
    // Well below path speed, the target is 1.5 times the path speed, with a fifth of the sideways
    // aim.
    if (car.speed < 0.5f * pathSpeed) {
        f.target_speed = 1.5f * pathSpeed;
        f.aim = {d.x, 0.2f * d.y, d.z};
        control.last_aim = {};
        return;
    }
    // An aim more than about 27 degrees off the nose, or behind, is steered as is.
    if (std::fabs(2.0f * d.y) > d.x) {
        f.aim = d;
        control.last_aim = {};
        return;
    }
    const float length = std::sqrt(Dot(d, d));
    // The aim is shrunk to this step's travel, speed x dt, before any lane offset.
    const float k = length > 0.0f ? car.speed * car.dt / length : 0.0f;
    const float fw = d.x * k;
    const float l = d.y * k;
    const float h = d.z * k;
    const float q = LaneFactor(car);
    float o = l;
    // Only a mostly straight aim, with sideways under a quarter of forward, is shifted by 8 x (1 -
    // q) against the sign of its sideways part; q 0.9 shifts it 0.8.
    if (4.0f * std::fabs(l) < std::fabs(fw)) {
        o = l >= 0.0f ? l - 8.0f * (1.0f - q) : l + 8.0f * (1.0f - q);
    }
    float n = 0.0f;
    bool keepRaw = false;
    // The first scaled aim after a reset keeps n at 0 and trims the target by 0.3 x (1 - q), which
    // is 3% for q 0.9.
    if (control.last_aim.x == 0.0f && control.last_aim.y == 0.0f) {
        f.target_speed *= 1.0f - 0.3f * (1.0f - q);
    } else {
        // The current point's kind picks how the sideways aim is blended with the last one and how
        // strongly traffic slows the drone. Kind 1 leans 85% on the last aim.
        switch (Point(f.path, f.point).kind & 0xFFFF) {
        case 1:
            n = 0.15f * l + 0.85f * control.last_aim.y;
            f.target_speed *= 1.0f - 0.1f * (1.0f - q);
            break;
        case 2:
            n = l;
            f.target_speed *= 1.0f - 0.3f * (1.0f - q);
            break;
        case 3:
            n = l - control.last_raw_aim.y;
            keepRaw = true;
            break;
        case 4:
            n = l - control.last_raw_aim.y;
            break;
        case 5:
            n = 0.4f * o;
            break;
        default:
            n = 0.5f * o + 0.5f * control.last_aim.y;
            break;
        }
    }
    f.aim = {fw, n, h};
    control.last_aim = f.aim;
    if (!keepRaw) {
        // last_raw_aim keeps the unblended sideways part, which kinds 3 and 4 subtract on the next
        // step.
        control.last_raw_aim = {fw, l, h};
    }
}

} // namespace

void DroneSpeedControl(CarState& car, float speed)
{
    DroneControl& control = gDroneControl[car.slot];
    // A locked front wheel (code 40) releases both pedals and empties the integrator.
    if (car.wheels[0].slip_code == kSlipLocked || car.wheels[1].slip_code == kSlipLocked) {
        control.throttle_level = 0;
        control.brake = 0;
        car.accelerator = 0.0f;
    } else {
        // In double, as the arcade did: 1.05 x 100 ft/s is 105, not 104.99999.
        double e = kSpeedMargin * static_cast<double>(speed) -
                   static_cast<double>(std::sqrt(Dot(car.world_vel, car.world_vel)));
        // Slowing down reacts at half gain.
        if (e < 0.0) {
            e /= 2.0;
        }
        // A speed from damaged paths may be NaN: it leaves the pedals off.
        const double raw = std::clamp(kControlGain * e + control.throttle_level, -1.0e9, 1.0e9);
        const std::int32_t x = SaturateToInt32(raw);
        if (x < kBrakeFrom) {
            control.brake = std::clamp(control.brake + (-x + kBrakeFrom) / 4, 0, kControlFull);
            control.throttle_level = 0;
            car.accelerator = 0.0f;
        } else if (x > kControlFull) {
            control.throttle_level = kControlFull;
            control.brake = 0;
            car.accelerator = 1.0f;
        } else {
            control.throttle_level = std::max(x, 0);
            control.brake = 0;
            car.accelerator =
                static_cast<float>(control.throttle_level) / static_cast<float>(kControlFull);
        }
    }
    car.ctl_brake = static_cast<std::int16_t>(control.brake);
}

void DroneSteer(CarState& car, Vec3& aim)
{
    // Scales the caller's aim in place; DroneStep's f.aim is rebuilt each step by UpdateLookAhead.
    aim.y *= kAimLateralScale;
    // Angle measured from the +y side: straight ahead (pi / 2) gives steer 0, pure +y gives 4096
    // and pure -y gives -4096. An aim behind yields a negative angle, clamped to 0, so full +y
    // lock.
    const float a = std::clamp(std::atan2(aim.x, aim.y), 0.0f, kPi);
    const float raw = std::clamp(static_cast<float>(kControlFull) - kSteerGain * a,
                                 -static_cast<float>(kControlFull) * 2.0f,
                                 static_cast<float>(kControlFull) * 2.0f);
    // An aim from damaged paths may be NaN: it steers straight ahead.
    const std::int32_t steer = SaturateToInt32(raw);
    gDroneControl[car.slot].steer = steer;
    car.ctl_steer = static_cast<std::int16_t>(steer);
}

// Per-slot state, indexed by CarState::slot.
DroneFollower gDroneFollower[8];
std::int16_t gEnabledPaths[kDronePathSlots];
std::int16_t gEnabledPathCount = 0;
DronePathWeights gDronePathWeights;
DroneControl gDroneControl[8];

void ReadDroneTestFile(const char* name, std::size_t limit, void* dest)
{
    AssetFile file(std::filesystem::path("DRONETEST") / name);
    // At most limit bytes are read, so dest must hold that many; an empty read leaves dest
    // untouched.
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(file.GetSize(), limit));
    const std::vector<std::uint8_t> bytes = file.Read(0, count, 1, "drone weights");
    if (!bytes.empty()) {
        std::memcpy(dest, bytes.data(), bytes.size());
    }
}

void LoadDronePathWeights()
{
    // Blocks 0..2 lie one after another, as in the file; a short file leaves
    // the weights it does not cover as they were.
    static_assert(sizeof(gDronePathWeights[0]) * kFileWeightBlocks == kWeightFileLimit);
    ReadDroneTestFile(kWeightFile, kWeightFileLimit, gDronePathWeights);
    for (int b = kFileWeightBlocks; b < kDroneWeightBlocks; ++b) {
        std::memcpy(gDronePathWeights[b], gDronePathWeights[1], sizeof(gDronePathWeights[1]));
    }
}

void InitDronePaths()
{
    gEnabledPathCount = 0;
    // Enabled paths in index order; this order decides ties in ChooseBranch.
    for (std::int16_t path = 0; path < kDronePathCount; ++path) {
        if (Header(path).enabled != 0) {
            gEnabledPaths[gEnabledPathCount++] = path;
        }
    }
    if (gTrackMirrored != 0 && PathsLoaded() && !gDronePathsMirrored) {
        MirrorPaths();
        gDronePathsMirrored = true;
    }
    LoadDronePathWeights();
    const CarsByPlace order = ListCarsByPlace();
    AssignHomePaths(order.others, order.other_count);
    std::fill(std::begin(gDroneControl), std::end(gDroneControl), DroneControl{});
    const std::int32_t now = GameClockLow();
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        DroneFollower& f = gDroneFollower[slot];
        f.point = 0;
        f.along = 0.0f;
        f.lateral = 0.0f;
        f.bend = 0.0f;
        f.segment_length = 0.0f;
        f.stamp_ms = now;
        f.pending_point = kNoPendingPoint;
        // Computer drivers start on their home path and every other car on the leader path, all at
        // point 0 with no pending point.
        f.path = gCarState[slot].driver == kComputerDriver ? f.home_path : kLeaderPath;
    }
    // The branch clock starts now, so the first choice waits over 500 ms.
    gBranchClockMs = now;
    gBranchCursor = kNoCursor;
}

void DroneStep(CarState& car)
{
    // Without paths there is nothing to drive by: the controls stay as set.
    if (car.slot < 0 || car.slot >= kCarSlots || !PathsLoaded()) {
        return;
    }
    DroneFollower& f = gDroneFollower[car.slot];
    DroneControl& control = gDroneControl[car.slot];
    AdvanceOnPath(car, f);
    UpdatePathSpeed(f);
    UpdateLookAhead(f);
    AvoidTraffic(car, f, control);
    // The speed factor applies only where the result stays at 100 or more. Target 150 at 0.6 gives
    // 90, replaced by 100; target 80 at 1.2 gives 96, replaced by 80.
    float s = f.target_speed * car.drone_speed_factor;
    if (s < kScaledFrom) {
        s = std::min(f.target_speed, kScaledFrom);
    }
    if (gTrackIndex == 0 && gFinalStretch != 0) {
        s *= kFinalStretchScale;
    }
    DroneSpeedControl(car, s);
    DroneSteer(car, f.aim);
    const std::int32_t now = GameClockLow();
    // The car counts as stuck when it is past point 10 with no forward point step or path switch
    // for over a second, or more than 100 off the segment along or sideways.
    car.drone_stuck = static_cast<std::uint8_t>(
        (f.point > kStuckPoint && now - f.stamp_ms > kStuckMs) ||
        std::fabs(f.along) > kStuckOffset || std::fabs(f.lateral) > kStuckOffset);
}

void UpdateRenderFollower(std::int16_t slot)
{
    if (slot < 0 || slot >= kCarSlots || !PathsLoaded()) {
        return;
    }
    CarView& view = gCarView[slot];
    DroneFollower& f = view.follower;
    // The render follower always runs on the leader path. A forward wrap adds a lap and a backward
    // wrap takes one away, with the byte wrapping below 0.
    f.path = kLeaderPath;
    LocateOnPathSegment(view.position_sim, f);
    bool wrapped = false;
    if (f.along >= f.segment_length) {
        f.point = NextPathPointCounting(f.point, kLeaderPath, wrapped);
        view.follower_laps = static_cast<std::uint8_t>(view.follower_laps + (wrapped ? 1 : 0));
    } else if (f.along < 0.0f) {
        f.point = PrevPathPointCounting(f.point, kLeaderPath, wrapped);
        view.follower_laps = static_cast<std::uint8_t>(view.follower_laps - (wrapped ? 1 : 0));
    } else {
        return;
    }
    LocateOnPathSegment(view.position_sim, f);
}

void ResetDroneFollower(CarState& car, std::int32_t leaderPoint)
{
    if (car.slot < 0 || car.slot >= kCarSlots) {
        return;
    }
    std::int32_t k = leaderPoint;
    if (PathsLoaded()) {
        const DronePathHeader leader = ReadDronePathHeader(gDronePathBuffer.data(), kLeaderPath);
        // A point past last_point is folded back by wrap_points before use.
        if (k > leader.last_point) {
            k -= leader.wrap_points;
        }
        // A point the wrap leaves outside the leader path (damaged data) is
        // taken as its nearest end.
        k = std::clamp(k, 0, std::max(LeaderPointCount() - 1, 0));
    }
    DroneFollower& follower = gDroneFollower[car.slot];
    // The point is mapped onto the drone's current path when it has a match; otherwise the drone
    // drops to the leader path.
    std::int32_t point = LeaderMap(follower.path, k);
    if (point == -1) {
        follower.path = kLeaderPath;
        point = k;
    }
    follower.point = point;
    // Both followers restart 20 along their segment.
    follower.along = kResetAlong;
    follower.lateral = 0.0f;
    follower.stamp_ms = GameClockLow();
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
    // The drone follower takes the point as pending for its next ChoosePathAndLocate, while the
    // render follower jumps to it at once.
    gDroneFollower[slot].pending_point = static_cast<std::uint16_t>(point);
    DroneFollower& render = gCarView[slot].follower;
    // A jump back by more than kLapJumpPoints adds kSyncLaps (2) to the render lap count.
    if (point + kLapJumpPoints < render.point) {
        gCarView[slot].follower_laps =
            static_cast<std::uint8_t>(gCarView[slot].follower_laps + kSyncLaps);
    }
    render.point = point;
}

std::int32_t NextPathPoint(std::int32_t point, std::int16_t path)
{
    const DronePathHeader h = Header(path);
    // After last_point the path continues at loop_point, which need not be 0.
    return point < h.last_point ? point + 1 : h.loop_point;
}

std::int32_t PrevPathPoint(std::int32_t point, std::int16_t path)
{
    // Unlike PrevPathPointCounting, this always wraps from 0 to last_point.
    return point > 0 ? point - 1 : Header(path).last_point;
}

std::int32_t NextPathPointCounting(std::int32_t point, std::int16_t path, bool& wrapped)
{
    const DronePathHeader h = Header(path);
    wrapped = point >= h.last_point;
    return wrapped ? h.loop_point : point + 1;
}

std::int32_t PrevPathPointCounting(std::int32_t point, std::int16_t path, bool& wrapped)
{
    if (point > 0) {
        wrapped = false;
        return point - 1;
    }
    wrapped = !StaysAtStart();
    return wrapped ? Header(path).last_point : 0;
}

std::int8_t DronePathClass(std::int16_t path)
{
    return Header(path).path_class;
}

std::int32_t LeaderPointCount()
{
    if (!PathsLoaded()) {
        return 0;
    }
    const DronePathHeader leader = ReadDronePathHeader(gDronePathBuffer.data(), kLeaderPath);
    // Clamped so callers can index points with it.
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
    std::fill(std::begin(gDroneControl), std::end(gDroneControl), DroneControl{});
    std::fill(std::begin(gEnabledPaths), std::end(gEnabledPaths), std::int16_t{0});
    gEnabledPathCount = 0;
    std::memset(gDronePathWeights, 0, sizeof(gDronePathWeights));
    gBranchClockMs = 0;
    gBranchCursor = kNoCursor;
    // A pending_point with none of kNoPendingPoint's bits, such as 0, would read as a pending
    // leader point, so each is set to none.
    for (DroneFollower& follower : gDroneFollower) {
        follower.pending_point = kNoPendingPoint;
    }
}

} // namespace cvn
