/*
 * Puts cars back on the road, either at their start place or after being taken out of the race by
 * a short scripted flight to a point further along the race route. PlaceCarOnRoad records where
 * and when the car left. RecoverCar then either sets the car down at once, when placed_time_ms
 * holds the put-down-at-once mark, or works out the landing point and attitude and starts the
 * flight. UpdateMotionRecord moves the car along the flight's arc on each tick and marks it
 * pending when the flight ends. FinishPendingRespawns then sets pending cars down, rolling at the
 * speed saved in respawn_speed.
 */
#include "game/race/CarRecovery.h"

#include "core/FixedAngles.h"
#include "core/FixedFrame.h"
#include "core/GameMatrix.h"
#include "core/GameQuaternion.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/Saturate.h"
#include "game/race/RaceSetup.h"
#include "game/race/TrackLoad.h"
#include "game/race/car/CarPhysics.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/progress/RaceOrder.h"
#include "game/race/progress/RespawnSection.h"
#include "game/race/records/DroneRecords.h"
#include "game/race/records/RaceState.h"
#include "game/race/records/RenderAxes.h"
#include "game/race/sound/GameSoundDriver.h"
#include "game/race/track/RoadData.h"
#include "input/CabinetInputs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

constexpr std::int16_t kPlaceAtStart = 0;
// Value of placed_time_ms after a start placement, telling RecoverCar to set the car down without
// a flight.
constexpr std::int32_t kPutDownAtOnce = -1;
constexpr float kStartHeight = 1.0f;
// A restarted car rolls at this share of its respawn speed.
constexpr double kRestartShare = 0.4;
constexpr double kSolidPace = 1.1;
constexpr double kGhostPace = 0.8;
constexpr std::uint32_t kFlightMs = 1500;
// Converts milliseconds to seconds in the flight distance.
constexpr double kPerMs = 0.001;
constexpr float kFeetPerUnit = 0.025f;
// 16000 squared: a car whose nearest route section centre is farther than 16000 road units falls
// back to the checkpoint-ratio estimate.
constexpr float kNearRouteSquared = 256000000.0f;
constexpr float kShortestSpan = 0.0001f;
// Top bit of the road word marks a zone; its low six bits give the zone number, each zone counting
// as 100 ft.
constexpr std::uint16_t kZoneBit = 0x8000;
constexpr std::uint16_t kZoneNumber = 0x3F;
constexpr float kZoneFeet = 100.0f;
constexpr float kLandingHeight = 2.0f;
constexpr float kLaneScale = 0.013333f;
// The arc's top is raised by one eighth of the flight's span, but by no more than 100.
constexpr float kHighestArc = 100.0f;
constexpr float kArcShare = 0.125f;
// The first 750 ms of the 1500 ms flight lift and turn the car, and the rest brings it down to the
// landing point.
constexpr std::int32_t kTurnEndMs = 750;
constexpr float kTurnEnd = 750.0f;
constexpr float kFlightEnd = 1500.0f;
constexpr float kStillComponent = 0.01f;
constexpr std::int32_t kFlightLampOn = 8;
constexpr std::int32_t kFlightLampOff = -9;
constexpr std::uint8_t kGhostBlink = 0xFF;

// Null for any index outside the loaded road sections, so callers can skip bad route data.
const RoadSection* SectionAt(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= gRoadSections.size()) {
        return nullptr;
    }
    return &gRoadSections[static_cast<std::size_t>(index)];
}

// Every route lookup goes through this clamp, so an out-of-range entry reads the first or last
// route entry.
std::int32_t Entry(std::int32_t k)
{
    return std::clamp<std::int32_t>(k, 0, kRaceRouteEntries - 1);
}

std::int32_t CheckpointEntry(std::int32_t g)
{
    return Entry(gRaceRoute.checkpoint_entry[std::clamp<std::int32_t>(g, 0, kMaxCheckpoints - 1)]);
}

float Distance(std::int32_t k)
{
    return static_cast<float>(gRaceRoute.distance[Entry(k)]);
}

std::int32_t LeaderPoint(std::int32_t k)
{
    return std::clamp<std::int32_t>(gRaceRoute.leader_point[Entry(k)], 0,
                                    kLeaderDistanceEntries - 1);
}

float LeaderDistanceAt(std::int32_t point)
{
    return static_cast<float>(
        gLeaderDistance[std::clamp<std::int32_t>(point, 0, kLeaderDistanceEntries - 1)]);
}

Vec3 CentreUnits(const RoadSection& s)
{
    return {static_cast<float>(s.centre_units[0]), static_cast<float>(s.centre_units[1]),
            static_cast<float>(s.centre_units[2])};
}

float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

// A road section's frame as an orientation, turned round when the race runs
// against the section order.
void SectionOrientation(const RoadSection& s, bool backward, float out[9])
{
    // Negating the first two columns multiplies by diag(-1,-1,1), which keeps the determinant at
    // +1, so the result is still a rotation, turned half round about the third column's axis.
    std::copy(std::begin(s.frame), std::end(s.frame), out);
    if (backward) {
        for (int row = 0; row < 3; ++row) {
            out[row * 3] = -out[row * 3];
            out[row * 3 + 1] = -out[row * 3 + 1];
        }
    }
}

// The orientation for a route entry k: section k's turned round against the
// section order, else section k - 1's.
bool RouteOrientation(std::int32_t k, float out[9])
{
    // Forward races take the section before entry k, which is the section being driven into k;
    // backward races take entry k itself. Returns false when the route holds no valid section
    // there.
    const bool backward = TrackCheckpoints().direction == kBackward;
    const RoadSection* s = SectionAt(gRaceRoute.section[Entry(backward ? k : k - 1)]);
    if (s == nullptr) {
        return false;
    }
    SectionOrientation(*s, backward, out);
    return true;
}

// Uses 64-bit sums so that squared differences of 32-bit coordinates cannot overflow.
std::int64_t SquaredUnits(const std::int32_t a[3], const std::int32_t b[3])
{
    std::int64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t d = static_cast<std::int64_t>(a[i]) - b[i];
        sum += d * d;
    }
    return sum;
}

// How far along S -> other the point P lies (road units), when it lies between them.
bool AlongSpan(const RoadSection& s, const RoadSection& other, const Vec3& p, float& along)
{
    // The squared span is capped at the 32-bit range before the integer square root.
    const auto squared = static_cast<std::uint32_t>(
        std::min<std::int64_t>(SquaredUnits(s.centre_units, other.centre_units), 0xFFFFFFFF));
    const auto span = static_cast<float>(IntSqrt(squared));
    if (span < kShortestSpan) {
        return false;
    }
    const Vec3 toS = CentreUnits(s) - p;
    const Vec3 toOther = CentreUnits(other) - p;
    // Projects P onto the S to other line using the law of cosines. For example, with S at 0,
    // other at 10 and P at 3 on the line, the result is (9 - 49 + 100) / 20 = 3.
    along = (Dot(toS, toS) - Dot(toOther, toOther) + span * span) / (2.0f * span);
    return along >= 0.0f && along <= span;
}

// Sets the body's and every wheel's forward velocity to 40 % of the speed, with wheel spin matched
// to that velocity. For example, speed 100 gives v = 40, and with radius 2 the spin is 20.
void RestartRolling(CarState& car, double speed)
{
    const auto v = static_cast<float>(speed * kRestartShare);
    car.vel.x = v;
    for (int i = 0; i < kWheelCount; ++i) {
        car.wheel_vel[i].x = v;
        car.wheels[i].spin = v / car.wheels[i].radius;
    }
}

const GridPlace& GridOf(const CarState& car)
{
    return StartGrid[std::clamp<std::int32_t>(car.grid_index, 0, kGridPlaces - 1)];
}

// On a mirrored track the lateral grid offset changes sign.
float GridLateral(const CarState& car)
{
    const float lateral = GridOf(car).lateral;
    return gTrackMirrored != 0 ? -lateral : lateral;
}

void PlaceAtCheckpoint(CarState& car)
{
    const Checkpoint& k = TrackCheckpoint(car.checkpoint);
    const Vec3& p = k.position;
    const float* f = k.frame;
    // road_pos here holds simulation axes taken from the checkpoint's render position, with the
    // car started kStartHeight off the road.
    car.road_pos = {p.z, p.x, -kStartHeight - p.y};
    // Applies the same axis mapping to the checkpoint frame, so respawn_orient matches road_pos.
    const float rows[9] = {f[8], f[2], -f[5], f[6], f[0], -f[3], -f[7], -f[1], f[4]};
    std::copy(std::begin(rows), std::end(rows), car.respawn_orient);
    SyncFollowerToCheckpoint(car.slot);
    car.placed_time_ms = kPutDownAtOnce;
}

void PlaceAtAttractStart(CarState& car)
{
    // In the attract race the start comes from a picked route entry. When there is none, or its
    // section or orientation is invalid, the car falls back to the start checkpoint.
    const std::uint16_t i = PickRespawnSection();
    const RoadSection* s = i == kNoRespawnRoute ? nullptr : SectionAt(gRaceRoute.section[Entry(i)]);
    if (s == nullptr || !RouteOrientation(i, car.respawn_orient)) {
        // No route to start on: the start checkpoint serves.
        PlaceAtCheckpoint(car);
        return;
    }
    car.road_pos = s->centre;
    car.checkpoint = gDemoStartCheckpoint;
    car.next_checkpoint = NextCheckpoint(car.checkpoint);
    ResetDroneFollower(car, gRaceRoute.leader_point[Entry(i)]);
    car.placed_time_ms = kPutDownAtOnce;
}

// Sets the car down on its grid place from the placement point. In the attract race it also starts
// rolling at the leader path's speed at its checkpoint.
void PutDownAtOnce(CarState& car)
{
    car.place_base = car.road_pos;
    std::copy(std::begin(car.respawn_orient), std::end(car.respawn_orient), car.place_orient);
    car.place_offset = {GridOf(car).longitudinal, GridLateral(car), 0.0f};
    car.place_state = kRacing;
    CarSettle(car);
    if (gDemoRace != 0) {
        const std::int32_t point = LeaderPoint(CheckpointEntry(car.checkpoint));
        car.respawn_speed = SaturateToInt32(LeaderPointSpeed(point));
        RestartRolling(car, car.respawn_speed);
    }
    UnfreezeCar(car.slot);
}

// The landing point: the route at distance F, put on the car's lateral grid
// place and 2 ft above the road; its orientation from the route's section.
void SetLanding(CarState& car, float f, float checkpointEnd)
{
    const std::int32_t g = car.checkpoint;
    const std::int32_t a = CheckpointEntry(g);
    const std::int32_t length = std::clamp<std::int32_t>(gRaceRoute.length, 1, kRaceRouteEntries);
    // When F lies past the current checkpoint's end, the search starts at the next checkpoint's
    // entry.
    std::int32_t k = f > checkpointEnd ? CheckpointEntry(g + 1) : a;
    // Stops at the first entry whose distance is not below F, or at the end of the route.
    while (k < length && Distance(k) < f) {
        ++k;
    }
    // Keeps k at 1 or more, so that k - 1 is a valid entry.
    k = std::clamp(k, 1, length - 1 < 1 ? 1 : length - 1);
    // When the search stops on the checkpoint's own entry, the landing is pinned to the previous
    // entry's centre instead of being interpolated.
    const float t = k == a ? Distance(k - 1) : f;
    const RoadSection* before = SectionAt(gRaceRoute.section[Entry(k - 1)]);
    const RoadSection* at = SectionAt(gRaceRoute.section[Entry(k)]);
    if (before == nullptr || at == nullptr) {
        // Without valid sections the car lands where it already is, with its current attitude.
        car.respawn_pos = car.position;
        std::copy(Orient(car), Orient(car) + 9, car.respawn_orient);
        return;
    }
    Vec3 units{};
    // Interpolates between the two centres by route distance. With distances 100 and 140 and t =
    // 110, the point lies a quarter of the way along.
    LerpPoint(CentreUnits(*before), CentreUnits(*at), Distance(k - 1), Distance(k), t, units);
    car.respawn_pos = units * kFeetPerUnit;
    car.respawn_pos.z -= kLandingHeight;

    const bool backward = TrackCheckpoints().direction == kBackward;
    // Takes the same section that RouteOrientation uses, so the grid offset turns with the landing
    // attitude.
    const RoadSection& lane = backward ? *at : *before;
    const std::int32_t offset[3] = {
        SaturateToInt32(GridOf(car).longitudinal),
        SaturateToInt32(static_cast<float>(lane.lane_width) * kLaneScale * GridLateral(car)), 0};
    FixedFrame frame{};
    std::copy(std::begin(lane.frame_fixed), std::end(lane.frame_fixed), frame.fixed);
    std::int32_t turned[3] = {};
    // Turns the grid offset (longitudinal, and lateral scaled by the lane width) into the
    // section's fixed-point frame before it is added in feet.
    RotateByFixedFrame(offset, turned, frame);
    car.respawn_pos =
        car.respawn_pos + Vec3{static_cast<float>(turned[0]), static_cast<float>(turned[1]),
                               static_cast<float>(turned[2])} *
                              kFeetPerUnit;
    RouteOrientation(k, car.respawn_orient);
}

void StartFlight(CarState& car)
{
    CarView& view = gCarView[car.slot];
    // The pace is chosen before view.solid is cleared below, so it reflects whether the car was
    // solid when it was taken out.
    const double pace = view.solid != 0 ? kSolidPace : kGhostPace;
    view.solid = 0;
    view.ghost_since_ms = GameClockLow();
    view.blink_count = -1;
    view.blink_phase = kGhostBlink;
    car.solid = 0;
    car.recovering = 1;

    const std::int32_t g = car.checkpoint;
    const std::int32_t a = CheckpointEntry(g);
    const float c = RecoveryRouteDistance(car);
    const float checkpointStart = Distance(a);
    const float checkpointEnd = Distance(CheckpointEntry(g + 1));

    car.recover_start_ms = GameClockLow();
    const std::int32_t e = LeaderPoint(a);
    const std::int32_t pacePoint = FindLeaderPoint(e, LeaderDistanceAt(e) + (c - checkpointStart));
    // Time since PlaceCarOnRoad stamped the car, as an unsigned difference so that it holds across
    // a clock wrap.
    const std::uint32_t away = static_cast<std::uint32_t>(car.recover_start_ms) -
                               static_cast<std::uint32_t>(car.placed_time_ms);
    // Landing distance F = c + pace × leader speed × (away + 1500) / 1000. For example, c = 1000,
    // pace 1.1, speed 50 and away 500 give 1000 + 1.1 × 50 × 2 = 1110.
    auto f = static_cast<float>(c + pace * LeaderPointSpeed(pacePoint) *
                                        (static_cast<double>(away) + kFlightMs) * kPerMs);
    const TrackTiming& timing = CurrentTrackTiming();
    if (g == timing.prefinish_checkpoint && view.lap == timing.laps - 1) {
        // Never carried over the finish line.
        f = std::min(f, c + (checkpointEnd - c) * 0.5f);
    }

    const std::int32_t s = FindLeaderPoint(e, LeaderDistanceAt(e) + (f - checkpointStart));
    const std::int32_t before = view.follower.point;
    ResetDroneFollower(car, s);
    // A follower point that drops by more than kLapJumpPoints has wrapped round the lap, so the
    // follower's lap count goes up.
    if (view.follower.point + kLapJumpPoints < before) {
        view.follower_laps = static_cast<std::uint8_t>(view.follower_laps + 1);
    }
    car.respawn_speed = SaturateToInt32(LeaderPointSpeed(s));

    SetLanding(car, f, checkpointEnd);

    float from[9];
    RenderToSimMatrix(view.orient, from);
    MatrixToQuat(from, car.respawn_quat_from);
    MatrixToQuat(car.respawn_orient, car.respawn_quat_to);
    QuatAlign(car.respawn_quat_from, car.respawn_quat_to);

    // A landing past the checkpoint's end counts as passing that checkpoint.
    if (f > checkpointEnd) {
        PassCheckpoint(car);
    }
    // place_state 0 tells UpdateMotionRecord to work out the arc's top on its first tick.
    car.place_state = 0;
    view.zone_index = -1;
    car.place_base = car.position;
    std::copy(Orient(car), Orient(car) + 9, car.place_orient);
    car.place_offset = {};

    // The flight keeps the car's current world velocity through CarSettle; for the viewed car,
    // UpdateMotionRecord then slows it.
    const Vec3 flightVelocity = car.world_vel;
    CarSettle(car);
    car.world_vel = flightVelocity;
    for (int i = 0; i < kWheelCount; ++i) {
        car.susp_comp[i] = 0.0f;
        car.surface_sound[i] = 0;
        car.surface_extra[i] = 0;
    }
    view.road_flags = 0;
    view.road_word = 0;
    view.road_word_since = 0;
    car.rolled = 0;
    car.bump_level = 0;
    car.bump_heard = 0;
}

} // namespace

// Places 0 to 7 are pairs of rows 20 ft apart. Places 8 to 15 form one row across with no
// longitudinal offset, 6.8 ft apart.
const GridPlace StartGrid[kGridPlaces] = {
    {0.0f, 0.0f},   {0.0f, 17.0f},   {-20.0f, -8.5f}, {-20.0f, 8.5f},
    {-40.0f, 0.0f}, {-40.0f, 17.0f}, {-60.0f, -8.5f}, {-60.0f, 8.5f},
    {0.0f, -23.8f}, {0.0f, -17.0f},  {0.0f, -10.2f},  {0.0f, -3.4f},
    {0.0f, 3.4f},   {0.0f, 10.2f},   {0.0f, 17.0f},   {0.0f, 23.8f}};

Vec3 gRecoverMidpoint[8];

// Mode 2 converts the car's position to road_pos and stamps the time for the flight's distance.
// Mode 0 places the car at the start. Any other mode only resets the reverb of the viewed car.
void PlaceCarOnRoad(std::int16_t mode, CarState& car)
{
    if (car.slot == gViewedSlot) {
        ResetRoadReverb();
    }
    if (mode == kPlaceWhereItIs) {
        car.road_pos = SimToRender(car.position);
        car.placed_time_ms = GameClockLow();
    } else if (mode == kPlaceAtStart) {
        if (gDemoRace != 0) {
            PlaceAtAttractStart(car);
        } else {
            PlaceAtCheckpoint(car);
        }
    }
}

// Tries three ways in turn: the zone record, the nearest route section between this checkpoint and
// the next, and otherwise a ratio of straight distances to the two checkpoints.
float RecoveryRouteDistance(const CarState& car)
{
    const CarView& view = gCarView[std::clamp<std::int32_t>(car.slot, 0, kCarSlots - 1)];
    const std::int32_t g = car.checkpoint;
    const std::int32_t a = CheckpointEntry(g);
    const std::int32_t b = CheckpointEntry(g + 1);
    const float checkpointStart = Distance(a);
    const float checkpointEnd = Distance(b);

    // Zone distance: zone × 100 ft, plus the leader distance at the zone point, moved onto the
    // route by the checkpoint's start offset. Added to that is the straight distance from the zone
    // start, which is zero when the car is now in another zone.
    if ((view.road_word & kZoneBit) != 0 && view.zone_index != -1) {
        const std::uint16_t zone = view.road_word & kZoneNumber;
        Vec3 start = view.zone_start;
        if (view.zone_index != zone) {
            start = view.position;
        }
        return static_cast<float>(zone) * kZoneFeet + LeaderDistanceAt(view.zone_point) +
               checkpointStart - LeaderDistanceAt(LeaderPoint(a)) + Length(start - view.position);
    }

    // road_pos holds render axes after a mode-2 placement, so it is turned back into simulation
    // axes and then into road units.
    const Vec3 p = RenderToSim(car.road_pos) * static_cast<float>(kRoadUnitsPerFoot);
    std::int32_t nearest = -1;
    float best = 0.0f;
    for (std::int32_t j = a; j <= b; ++j) {
        const RoadSection* s = SectionAt(gRaceRoute.section[j]);
        if (s == nullptr) {
            continue;
        }
        const Vec3 d = CentreUnits(*s) - p;
        const float squared = Dot(d, d);
        if (nearest < 0 || squared < best) {
            nearest = j;
            best = squared;
        }
    }
    if (nearest >= 0 && best < kNearRouteSquared) {
        const std::int16_t section = gRaceRoute.section[nearest];
        const std::int16_t direction = TrackCheckpoints().direction;
        const RoadSection& s = gRoadSections[static_cast<std::size_t>(section)];
        const RoadSection* previous = SectionAt(PrevRoadSection(section, direction));
        const RoadSection* next = SectionAt(NextRoadSection(section, direction));
        float back = 0.0f;
        float ahead = 0.0f;
        // Only when P projects onto just one neighbouring span is the distance moved back or
        // ahead, in feet. Otherwise the section's own route distance is used.
        const bool behind = previous != nullptr && AlongSpan(s, *previous, p, back);
        const bool beyond = next != nullptr && AlongSpan(s, *next, p, ahead);
        if (behind && !beyond) {
            return Distance(nearest) - back / static_cast<float>(kRoadUnitsPerFoot);
        }
        if (beyond && !behind) {
            return Distance(nearest) + ahead / static_cast<float>(kRoadUnitsPerFoot);
        }
        return Distance(nearest);
    }

    // Far from the route: between the two checkpoints by the distances to them.
    const Vec3 here = car.road_pos;
    const float g0 = Length(here - TrackCheckpoint(g).position);
    const float h = g0 + Length(TrackCheckpoint(car.next_checkpoint).position - here);
    if (h == 0.0f) {
        return checkpointStart;
    }
    return checkpointStart + (checkpointEnd - checkpointStart) * g0 / h;
}

void RecoverCar(CarState& car)
{
    if (car.slot < 0 || car.slot >= kCarSlots) {
        return;
    }
    if (car.placed_time_ms == kPutDownAtOnce) {
        PutDownAtOnce(car);
    } else {
        StartFlight(car);
    }
}

void UpdateMotionRecord(CarState& car)
{
    if (car.slot < 0 || car.slot >= kCarSlots) {
        return;
    }
    Vec3& top = gRecoverMidpoint[car.slot];
    if (car.place_state == 0) {
        // On the flight's first tick, the arc's top is set halfway between start and landing,
        // raised by min(100, span / 8), and the car is marked faded.
        const Vec3 span = car.respawn_pos - car.place_base;
        top = (car.place_base + car.respawn_pos) * 0.5f;
        top.z -= std::min(kHighestArc, Length(span) * kArcShare);
        car.state_bits |= kFadedBit;
    }
    car.place_state = static_cast<std::int16_t>(car.place_state + 1);
    // Elapsed time is kept as a 16-bit difference, so comparisons hold for up to 32767 ms.
    const auto e = static_cast<std::int16_t>(static_cast<std::uint32_t>(GameClockLow()) -
                                             static_cast<std::uint32_t>(car.recover_start_ms));
    const bool viewed = car.slot == gViewedSlot;
    // After 1500 ms the car waits for FinishPendingRespawns. Only the viewed car or a local drone
    // stops recovering here.
    if (e > static_cast<std::int32_t>(kFlightMs)) {
        car.place_state = kRespawnPending;
        if (viewed || IsLocalDrone(car)) {
            car.recovering = 0;
        }
        if (viewed) {
            SetLamps(kFlightLampOff);
        }
        return;
    }
    if (viewed) {
        SetLamps(kFlightLampOn);
    }
    car.state_bits &= ~kWreckedBit;
    const auto elapsed = static_cast<float>(e);
    if (e >= kTurnEndMs) {
        // Second half: a straight line from the arc's top to the landing point over 750 to 1500
        // ms.
        LerpPoint(top, car.respawn_pos, kTurnEnd, kFlightEnd, elapsed, car.position);
        return;
    }
    // Ease in: the car lifts and turns to its new attitude in the first half.
    const float u = 2.0f * elapsed * elapsed / kFlightEnd;
    LerpPoint(car.place_base, top, 0.0f, kTurnEnd, u, car.position);
    Quaternion q{};
    LerpQuat(car.respawn_quat_from, car.respawn_quat_to, 0.0f, kTurnEnd, u, q);
    QuatToMatrix(q, car.orient_frame.m);
    FrameFloatToFixed(car.orient_frame);
    if (viewed) {
        // keep falls from 1 at the start to 0 at 750 ms. Components that scale below 0.01 are set
        // to zero.
        const float keep = 1.0f - 2.0f * u / kFlightEnd;
        const auto slow = [keep](float component) {
            const float v = component * keep;
            return std::fabs(v) < kStillComponent ? 0.0f : v;
        };
        car.world_vel = {slow(car.world_vel.x), slow(car.world_vel.y), slow(car.world_vel.z)};
    }
}

// Walks the live list and sets each pending car down at its landing point with the landing
// attitude, rolling at 40 % of its respawn speed.
void FinishPendingRespawns()
{
    for (std::int32_t i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        CarState& car = gCarState[slot];
        if (car.live == 0 || car.place_state != kRespawnPending) {
            continue;
        }
        car.simulated = 0;
        car.place_state = kRacing;
        car.place_base = car.respawn_pos;
        std::copy(std::begin(car.respawn_orient), std::end(car.respawn_orient), car.place_orient);
        CarSettle(car);
        RestartRolling(car, car.respawn_speed);
        UnfreezeCar(slot);
    }
}

void ResetCarRecovery()
{
    std::fill(std::begin(gRecoverMidpoint), std::end(gRecoverMidpoint), Vec3{});
}

} // namespace cvn
