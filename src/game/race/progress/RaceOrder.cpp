/*
 * Turns each active car's position into a race progress value, ranks the cars into places, and
 * from those places sets the humans' catch-up time scale and the drones' pacing. InitRaceOrderPath
 * must run once the race route has been filled: it builds gLeaderDistance, maps each route entry
 * to a leader point and derives gLapLength. UpdateRaceProgress uses those tables to write
 * view.progress; SortPlaces ranks by it, and ListCarsByPlace reads the places back for the drone
 * code. UpdateRaceOrder then either blends or resets the time scales, and AssignDroneTargets picks
 * home paths and shadow targets and ramps each drone's factors. All state is shared through
 * gCarState, gCarView and gDroneFollower, indexed by car slot.
 */
#include "game/race/progress/RaceOrder.h"

// Race order and progress. Progress is feet along the leader path plus whole
// laps; inside numbered zones (where the path is no guide) it is the straight
// travel since the zone's start. Trailing humans get a larger time step and
// each drone is held near the human it shadows, or by its place.
//
// Kept from the arcade: place ties go to the earlier car of the active list;
// the home paths test the class of path number q but take entry q of the
// enabled list; the zone measure adds 100 ft per zone number.

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/race/drones/DroneDriving.h"
#include "game/race/progress/Checkpoints.h"
#include "game/race/records/CarView.h"
#include "game/race/records/RaceState.h"
#include "game/race/track/RoadData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace cvn {
namespace {

// Written into gLeaderDistance just after the last leader point.
constexpr std::uint16_t kPastTheEnd = 0x7FFF;
// Bit 15 of view.road_word flags a numbered zone; the low six bits give its number.
constexpr std::uint16_t kInZone = 0x8000;
constexpr std::uint16_t kZoneMask = 0x3F;
constexpr std::int16_t kLastMeasuredZone = 4;
constexpr float kFeetPerZone = 100.0f;
// Follower offsets along and across the path, in feet, within which the car still counts as on the
// path.
constexpr float kOnPath = 300.0f;
constexpr std::int32_t kLapCatchUpMs = 5000;
constexpr std::int8_t kHomeClassAbove = 5;
constexpr std::int32_t kStartPacingMs = 5000;
// 70 ft squared: humans closer than this log close calls in each other's counters.
constexpr float kPairDistanceSq = 4900.0f;
constexpr float kSelfDistanceSq = 1.0e8f;
constexpr std::int32_t kShadowLimit = 10;
// ScaledFrameSteps gives 10 steps for a 33.333 ms frame and 15 for a 50 ms frame.
constexpr double kFramesPerSecondMs = 33.333;
constexpr double kStepsPerFrame = 10.0;
// Largest change a drone speed or time factor can make per call.
constexpr float kMaxRamp = 0.01f;
constexpr float kBlendKeep = 0.97f;
constexpr float kBlendNew = 0.03f;
constexpr float kMinRange = 0.001f;
constexpr std::uint8_t kFinished = 1;

// Per track row (see TrackRow): the largest extra time scale for a trailing human, and the gap in
// feet at which it is reached.
constexpr float kCatchUpLead[8] = {0.3f, 0.2f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.25f};
constexpr float kCatchUpGap[8] = {400, 800, 800, 600, 900, 600, 800, 600};

std::int32_t LeaderPointIndex(std::int32_t point)
{
    // With no leader points this gives 0.
    return std::clamp<std::int32_t>(point, 0, std::max<std::int32_t>(LeaderPointCount() - 1, 0));
}

float LeaderDist(std::int32_t point)
{
    return static_cast<float>(gLeaderDistance[LeaderPointIndex(point)]);
}

float HorizontalDot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y;
}

// Whether the section at s lies ahead of leader point i.
float Ahead(const Vec3& s, std::int32_t i)
{
    // Positive when s lies beyond p in the direction of the next path point; only the sign is
    // used, since the size grows with the segment length.
    const Vec3 p = LeaderPointPosition(i);
    const Vec3 n = LeaderPointPosition(NextPathPoint(i, kLeaderPath));
    return HorizontalDot(s - p, n - p);
}

// The leader point of a route entry: from start, the point where the section
// passes from ahead to behind. Without a crossing at the entry before, a point
// behind the section ends the search at once unless the next point is such a
// crossing. One wrap at most.
std::int32_t RouteLeaderPoint(std::int16_t section, std::int32_t start, bool& crossed)
{
    // A section index outside the road table is measured from the origin.
    std::array<std::int32_t, 3> units{0, 0, 0};
    if (section >= 0 && static_cast<std::size_t>(section) < gRoadSections.size()) {
        const auto& u = gRoadSections[static_cast<std::size_t>(section)].centre_units;
        units = {u[0], u[1], u[2]};
    }
    // The section centre is converted to feet; height is dropped so that only horizontal position
    // counts.
    const Vec3 s{static_cast<float>(units[0] / kRoadUnitsPerFoot),
                 static_cast<float>(units[1] / kRoadUnitsPerFoot), 0.0f};
    const std::int32_t count = LeaderPointCount();
    std::int32_t i = start;
    // True when s lies between point and the point after it.
    const auto crossingAt = [&s](std::int32_t point) {
        return Ahead(s, point) >= 0.0f && Ahead(s, NextPathPoint(point, kLeaderPath)) < 0.0f;
    };
    // At most count steps, so the search makes one pass at most before giving up.
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t next = NextPathPoint(i, kLeaderPath);
        if (crossingAt(i)) {
            crossed = true;
            return i;
        }
        if (!crossed && Ahead(s, i) < 0.0f && !crossingAt(next)) {
            return i;
        }
        i = next;
    }
    // No match: crossed is cleared so the next entry searches without a prior crossing, and the
    // point reached is returned.
    crossed = false;
    return i;
}

std::int16_t RouteEntry(std::int32_t k)
{
    // Both the checkpoint index and the stored entry are clamped, so a bad route still reads
    // inside the tables.
    const std::int16_t e =
        gRaceRoute.checkpoint_entry[std::clamp<std::int32_t>(k, 0, kMaxCheckpoints - 1)];
    return std::clamp<std::int16_t>(e, 0, kRaceRouteEntries - 1);
}

float RouteLeaderDistance(std::int32_t k)
{
    return LeaderDist(gRaceRoute.leader_point[RouteEntry(k)]);
}

float Distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(Dot(d, d));
}

// Progress off the path: between the car's last checkpoint and its next.
float ProgressBetweenCheckpoints(const CarState& car, CarView& view)
{
    const std::int16_t i = car.checkpoint;
    const Vec3& c = TrackCheckpoint(i).position;
    const Vec3& n = TrackCheckpoint(car.next_checkpoint).position;
    const float dC = Distance(view.position, c);
    const float dS = Distance(c, n);
    const float dN = Distance(n, view.position);
    float f = 0.0f;
    // f stays 0 unless the car is no farther from either checkpoint than they are from each other;
    // e.g. dC 30, dN 70, dS 100 gives f = 0.3.
    if (dC <= dS && dN <= dS && dC + dN != 0.0f) {
        f = dC / (dC + dN);
    }
    const std::int16_t e = RouteEntry(i);
    const std::int16_t e1 = RouteEntry(i + 1);
    // Progress is the leader distance of checkpoint i's route entry plus f times the route
    // distance from that entry to the entry of checkpoint i + 1.
    const float v =
        LeaderDist(gRaceRoute.leader_point[e]) +
        (static_cast<float>(gRaceRoute.distance[e1]) - static_cast<float>(gRaceRoute.distance[e])) *
            f;
    // Side effect: the follower is moved to the leader point matching the estimate, putting it
    // back on the path.
    view.follower.point = FindLeaderPoint(gRaceRoute.leader_point[e], v);
    return v;
}

float PathProgress(CarState& car, CarView& view)
{
    DroneFollower& f = view.follower;
    const bool inZone = (view.road_word & kInZone) != 0;
    if (inZone) {
        const auto n = static_cast<std::int16_t>(view.road_word & kZoneMask);
        // Entering a zone numbered above 4 with no zone running: plain path progress is used and
        // no zone measure starts.
        if (view.zone_index == kNoZone && n > kLastMeasuredZone) {
            return LeaderDist(f.point) + f.along;
        }
        // First frame in a zone: the leader point, position and zone number are recorded as the
        // measure's base.
        if (view.zone_index == kNoZone) {
            view.zone_point = static_cast<std::int16_t>(LeaderPointIndex(f.point));
            view.zone_start = view.position;
            view.zone_index = n;
        } else if (view.zone_index != n) {
            view.zone_start = view.position;
            view.zone_index = n;
        }
        // E.g. zone 2, zone point at 1200 ft, 50 ft travelled since the zone start: 200 + 1200 +
        // 50 = 1450.
        return kFeetPerZone * static_cast<float>(n) + LeaderDist(view.zone_point) +
               Distance(view.position, view.zone_start);
    }
    // Leaving a zone: the follower, and the drone follower's pending point, are set to the leader
    // point matching the zone measure, with offsets cleared, so path progress resumes from there.
    if (view.zone_index >= 1) {
        const std::int32_t p =
            FindLeaderPoint(view.zone_point, kFeetPerZone * static_cast<float>(view.zone_index) +
                                                 LeaderDist(view.zone_point) +
                                                 Distance(view.position, view.zone_start));
        gDroneFollower[car.slot].pending_point = static_cast<std::uint16_t>(p);
        f.point = p;
        f.along = 0.0f;
        f.lateral = 0.0f;
        view.zone_index = kNoZone;
        return LeaderDist(p);
    }
    view.zone_index = kNoZone;
    // Close enough to the path: the follower's leader point plus its along offset.
    if (std::fabs(f.along) <= kOnPath && std::fabs(f.lateral) <= kOnPath) {
        return LeaderDist(f.point) + f.along;
    }
    return ProgressBetweenCheckpoints(car, view);
}

template <typename Visit> void ForEachActiveCar(Visit visit)
{
    // Walks list entries 0 to gCarCount - 1 and visits the slot each names; entries outside the
    // slot range are skipped, and a slot listed twice is visited twice.
    for (int i = 0; i < gCarCount && i < kCarSlots; ++i) {
        const std::int16_t slot = gCarState[i].active_car;
        if (slot >= 0 && slot < kCarSlots) {
            visit(slot);
        }
    }
}

std::int32_t TrackRow()
{
    return std::clamp<std::int32_t>(gTrackIndex, 0, 7);
}

// g is the gap to the car ahead (negative when behind). More than 150 ft behind, the time target t
// runs from a at -150 to e2 at -300; otherwise the speed target v runs from b at -150 to d at 0.
// The other output keeps its value.
void Behind(float g, float a, float e2, float b, float d, float& t, float& v)
{
    if (g < -150.0f) {
        t = MapRangeClamped(-150.0f, -300.0f, a, e2, g);
    } else {
        v = MapRangeClamped(-150.0f, 0.0f, b, d, g);
    }
}

float RampToward(float value, float target)
{
    // E.g. value 1.0, target 1.05 gives 1.01.
    return value + std::clamp(target - value, -kMaxRamp, kMaxRamp);
}

// Shadowing: each human with fewer than 10 close calls takes the computer car
// just ahead of or behind it that is still free.
void PairDronesWithHumans(const CarsByPlace& order, std::int32_t counter[kCarSlots])
{
    const std::int32_t n = order.all_count;
    for (std::int32_t k = 0; k < order.human_count; ++k) {
        const std::int16_t h = order.humans[k];
        // Counters hold close-call steps or shadow counts; a human at 10 or more gets no drone
        // this pass.
        if (counter[h] >= kShadowLimit) {
            continue;
        }
        // The human's place is used as its index into order.all.
        const std::int32_t place = gCarView[h].place;
        const auto candidate = [&](std::int32_t at) -> std::int16_t {
            if (at < 0 || at >= n) {
                return -1;
            }
            const std::int16_t slot = order.all[at];
            // Only computer drivers with a zero counter qualify: not yet taken and not counted by
            // any other pairing.
            if (gCarState[slot].driver != kComputerDriver || counter[slot] != 0) {
                return -1;
            }
            return slot;
        };
        const std::int16_t ahead = candidate(place - 1);
        const std::int16_t behind = candidate(place + 1);
        std::int16_t chosen = ahead >= 0 ? ahead : behind;
        // With both neighbours free the nearer one wins; equal distances go to the car ahead.
        if (ahead >= 0 && behind >= 0) {
            const Vec3& p = gCarView[h].position;
            const Vec3 da = gCarView[ahead].position - p;
            const Vec3 db = gCarView[behind].position - p;
            chosen = Dot(db, db) < Dot(da, da) ? behind : ahead;
        }
        if (chosen < 0) {
            continue;
        }
        // Raising both counters stops the drone being chosen again and limits the human on a
        // second pass.
        gCarState[chosen].drone_target = h;
        ++counter[h];
        ++counter[chosen];
    }
}

struct PaceTargets
{
    float time;
    float speed;
};

PaceTargets DronePace(std::int16_t slot, const CarsByPlace& order,
                      const std::int32_t counter[kCarSlots])
{
    const CarState& car = gCarState[slot];
    const CarView& view = gCarView[slot];
    const std::int32_t n = order.all_count;
    const std::int32_t place = std::clamp<std::int32_t>(view.place, 0, std::max(n - 1, 0));
    // p runs from 0 for the first place to 1 for the last; h scales the escort place by 7.
    const float p = n > 1 ? static_cast<float>(place) / static_cast<float>(n - 1) : 0.0f;
    const float h = static_cast<float>(view.escort_place) / 7.0f;
    // Base targets: at p = 0, h = 0 they are a 1, b 1, e 1.1, d 0.9; at p = 1, h = 0 they are
    // 0.98, 0.98, 1.05, 0.8.
    const float a = 1.0f - (0.04f * h + 0.02f) * p;
    const float b = (1.0f - 0.04f * h) - (0.03f * h + 0.02f) * p;
    const float e = (1.1f - 0.1f * h) - (0.1f * h + 0.05f) * p;
    const float d = 0.9f - (0.5f * h + 0.1f) * p;
    float t = a;
    float v = b;
    const auto gapTo = [&](std::int32_t at) {
        // Positive when this drone is ahead of the car at that index in order.all.
        return view.progress - gCarView[order.all[std::clamp(at, 0, n - 1)]].progress;
    };
    const auto fastFactor = [e](float g) {
        // More than 300 ft behind, the fast time target is raised by a fifth.
        return g < -300.0f ? 1.2f * e : e;
    };
    // Shadowing a human: more than 20 ft behind it, t rises from a at -60 ft towards the fast
    // target at -300 ft; otherwise, while that human's counter is at most 1, v falls from b at 60
    // ft ahead to d at 200 ft ahead.
    if (car.drone_target != slot && car.drone_target >= 0 && car.drone_target < kCarSlots) {
        const float g = view.progress - gCarView[car.drone_target].progress;
        if (g < -20.0f) {
            t = MapRangeClamped(-300.0f, -60.0f, fastFactor(g), a, g);
        } else if (counter[car.drone_target] <= 1) {
            v = MapRangeClamped(200.0f, 60.0f, d, b, g);
        }
    } else if (n <= 1) {
        // Alone in the race: the base values.
    } else if (place == 0) {
        // The leader speeds up as second place closes within 200 ft, and slows from 200 ft to 500
        // ft of lead.
        const float g = gapTo(1);
        if (g < 200.0f) {
            t = MapRangeClamped(200.0f, 0.0f, a, e, g);
        } else {
            v = MapRangeClamped(500.0f, 200.0f, d, b, g);
        }
    } else if (place == n - 1) {
        const float g = gapTo(place - 1);
        Behind(g, a, fastFactor(g), b, d, t, v);
    } else {
        const float gA = gapTo(place - 1);
        const float gB = gapTo(place + 1);
        std::int32_t humansAhead = 0;
        std::int32_t humansBehind = 0;
        for (std::int32_t k = 0; k < order.human_count; ++k) {
            const std::int32_t hp = gCarView[order.humans[k]].place;
            humansAhead += hp < place ? 1 : 0;
            humansBehind += hp > place ? 1 : 0;
        }
        // Close to both neighbours: the sign of the mean gap picks whether to speed up towards the
        // car ahead or slow for the car behind.
        if (gA > -150.0f && gB < 150.0f) {
            const float mid = (gA + gB) / 2.0f;
            if (mid < 0.0f) {
                t = MapRangeClamped(gA - mid, -200.0f, a, e, gA);
            } else {
                v = MapRangeClamped(gB - mid, 200.0f, b, d, gB);
            }
        } else if (humansAhead >= humansBehind) {
            Behind(gA, a, fastFactor(gA), b, d, t, v);
        } else if (gB < 150.0f) {
            t = MapRangeClamped(150.0f, 0.0f, a, e, gB);
        } else {
            v = MapRangeClamped(500.0f, 150.0f, d, b, gB);
        }
    }
    // Once time is up or every human has finished, no drone gets a time boost.
    if (gTimeUp != 0 || gHumansFinished != 0) {
        t = a;
    }
    // On the local car's final stretch, a drone placed ahead of the last-listed human, which holds
    // the rearmost human place, keeps its base targets.
    if (gFinalStretch == 1 && order.human_count > 0 &&
        gCarView[order.humans[order.human_count - 1]].place > view.place) {
        t = a;
        v = b;
    }
    return {t, v};
}

} // namespace

std::uint16_t gLeaderDistance[kLeaderDistanceEntries];
float gLapLength = 0.0f;
std::uint8_t gCatchUpEnabled = 1;

void InitRaceOrderPath()
{
    const std::int32_t count = LeaderPointCount();
    // With no leader points the tables keep their previous contents.
    if (count == 0) {
        return;
    }
    gLeaderDistance[0] = 0;
    Vec3 previous = LeaderPointPosition(0);
    for (std::int32_t i = 1; i < count; ++i) {
        const Vec3 p = LeaderPointPosition(i);
        const float dx = p.x - previous.x;
        const float dy = p.y - previous.y;
        // Cumulative horizontal distance in feet, stored as whole feet.
        const float total =
            std::sqrt(dx * dx + dy * dy) + static_cast<float>(gLeaderDistance[i - 1]);
        gLeaderDistance[i] = static_cast<std::uint16_t>(
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(total, 0.0f, 1.0e9f))));
        previous = p;
    }
    // The table must hold count + 1 entries for this end marker.
    gLeaderDistance[count] = kPastTheEnd;

    // The point and the crossing flag carry across entries, so each search starts where the
    // previous entry's search ended.
    std::int32_t point = 0;
    bool crossed = false;
    const std::int32_t length = std::clamp<std::int32_t>(gRaceRoute.length, 0, kRaceRouteEntries);
    for (std::int32_t j = 0; j < length; ++j) {
        point = RouteLeaderPoint(gRaceRoute.section[j], point, crossed);
        gRaceRoute.leader_point[j] = static_cast<std::int16_t>(point);
    }
    // Lap length is the leader distance from the loop checkpoint's route entry to that of
    // checkpoint gCheckpointCount, capped at 19; kNoCheckpoints also gives 19.
    gLapLength = RouteLeaderDistance(static_cast<std::int32_t>(
                     std::min<std::uint32_t>(gCheckpointCount, kMaxCheckpoints - 1))) -
                 RouteLeaderDistance(CurrentTrackTiming().loop_checkpoint);
}

void UpdateRaceOrder()
{
    // Time scales are settled before the drones are paced.
    if (gCatchUpEnabled != 0) {
        ApplyCatchUp();
    } else {
        ResetCatchUp();
    }
    AssignDroneTargets();
}

void UpdateRaceProgress()
{
    const std::int32_t now = GameClockLow();
    ForEachActiveCar([now](std::int16_t slot) {
        CarState& car = gCarState[slot];
        CarView& view = gCarView[slot];
        // Cars out of the race, crashed, or with place_state 0 or above keep their last progress.
        if (view.out_of_race != 0 || view.crashed != 0 || car.place_state >= 0) {
            return;
        }
        // A lap count that disagrees with follower_laps_sent is stamped; after more than 5000 ms
        // of disagreement the sent value is adopted, e.g. stamped at 1000 and adopted at 6001.
        if (view.follower_laps == view.follower_laps_sent) {
            view.follower_laps_since = 0;
        } else if (view.follower_laps_since == 0) {
            view.follower_laps_since = now;
        } else if (std::abs(static_cast<std::int64_t>(now) - view.follower_laps_since) >
                   kLapCatchUpMs) {
            view.follower_laps = view.follower_laps_sent;
        }
        view.progress =
            static_cast<float>(view.follower_laps) * gLapLength + PathProgress(car, view);
    });
}

void SortPlaces()
{
    std::int16_t racing[kCarSlots];
    std::int32_t n = 0;
    ForEachActiveCar([&](std::int16_t slot) {
        // Finished cars keep their places and are not ranked again.
        if (gCarView[slot].finished != kFinished) {
            racing[n++] = slot;
        }
    });
    bool taken[kCarSlots] = {};
    // Selection by highest progress; ties go to the earlier list entry because only a strictly
    // larger value replaces best.
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t best = -1;
        for (std::int32_t i = 0; i < n; ++i) {
            if (!taken[i] &&
                (best < 0 || gCarView[racing[i]].progress > gCarView[racing[best]].progress)) {
                best = i;
            }
        }
        taken[best] = true;
        // Racing cars take the places after the finished ones: e.g. 6 cars with 2 finished are
        // given places 2 to 5.
        gCarView[racing[best]].place = static_cast<std::uint8_t>(gCarCount - n + k);
    }
}

CarsByPlace ListCarsByPlace()
{
    CarsByPlace order{};
    const std::int32_t count = std::clamp<std::int32_t>(gCarCount, 0, kCarSlots);
    for (std::int32_t place = 0; place < count; ++place) {
        std::int16_t found = -1;
        std::int16_t last = -1;
        ForEachActiveCar([&](std::int16_t slot) {
            last = slot;
            // The first active car holding this place is taken.
            if (found < 0 && gCarView[slot].place == place) {
                found = slot;
            }
        });
        // No car holds the place: the last active car visited fills it, so a slot can appear more
        // than once.
        if (found < 0) {
            found = last;
        }
        if (found < 0) {
            break;
        }
        order.all[order.all_count++] = found;
        if (gCarState[found].driver == kHumanDriver) {
            order.humans[order.human_count++] = found;
        } else {
            order.others[order.other_count++] = found;
        }
    }
    return order;
}

void AssignHomePaths(const std::int16_t* drones, std::int32_t count)
{
    // q walks the enabled path list round-robin across the drones.
    const std::int32_t paths = std::clamp<std::int32_t>(gEnabledPathCount, 0, kDronePathSlots);
    std::int32_t q = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int16_t slot = drones[k];
        if (slot < 0 || slot >= kCarSlots) {
            continue;
        }
        if (paths == 0) {
            gDroneFollower[slot].home_path = kLeaderPath;
            continue;
        }
        const std::int32_t start = q;
        bool found = false;
        // From q, the first path whose class is above 5 is taken.
        for (std::int32_t step = 0; step < paths; ++step) {
            const std::int32_t at = (start + step) % paths;
            if (DronePathClass(static_cast<std::int16_t>(at)) > kHomeClassAbove) {
                q = at;
                found = true;
                break;
            }
        }
        // None found: a full table restarts at entry 0, a partial one stays at the search's start.
        if (!found) {
            q = paths == kDronePathSlots ? 0 : start;
        }
        gDroneFollower[slot].home_path = gEnabledPaths[q];
        // The next drone's search starts just after the path given out.
        q = (q + 1) % paths;
    }
}

void ApplyCatchUp()
{
    std::int32_t humans = 0;
    std::int16_t leader = -1;
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        const CarState& car = gCarState[slot];
        if (car.live == 0 || car.driver != kHumanDriver) {
            continue;
        }
        ++humans;
        if (leader < 0 || gCarView[slot].progress > gCarView[leader].progress) {
            leader = slot;
        }
    }
    // With exactly one live human only the local slot is reset to 1; other cars keep their scale.
    if (humans == 1) {
        gCarState[gLocalSlot % kCarSlots].time_scale = 1.0f;
        return;
    }
    // With no humans the loop below does nothing.
    leader = std::max<std::int16_t>(leader, 0);
    const float lead = kCatchUpLead[TrackRow()];
    const float gap = kCatchUpGap[TrackRow()];
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        CarState& car = gCarState[slot];
        if (car.live == 0 || car.driver != kHumanDriver) {
            continue;
        }
        const float g = gCarView[leader].progress - gCarView[slot].progress;
        // E.g. gap 400 ft and lead 0.3: a human 200 ft back gets t = 0.15, a target of 1.15, and
        // the blend moves 3% of the way to it per call; the leader drifts back towards 1.
        const float t = g > gap ? lead : g * lead / gap;
        car.time_scale = kBlendKeep * car.time_scale + kBlendNew * (1.0f + t);
    }
}

void ResetCatchUp()
{
    gCarState[gLocalSlot % kCarSlots].time_scale = 1.0f;
    for (CarState& car : gCarState) {
        // Only drones simulated here are reset; other humans keep their scale.
        if (car.drone_here != 0) {
            car.time_scale = 1.0f;
        }
    }
}

void AssignDroneTargets()
{
    const CarsByPlace order = ListCarsByPlace();
    for (std::int16_t k = 0; k < order.other_count; ++k) {
        // drone_rank is the drone's position among computer cars by place.
        gCarView[order.others[k]].drone_rank = k;
    }
    AssignHomePaths(order.others, order.other_count);
    if (order.other_count == 0) {
        return;
    }
    // For the first 5000 ms the drones are spread by rank: with 4 drones the leader gets 1.04 and
    // the last 0.98.
    if (GetTimerElapsed() < kStartPacingMs) {
        for (std::int16_t k = 0; k < order.other_count; ++k) {
            CarState& car = gCarState[order.others[k]];
            car.drone_time_factor = 0.98f + 0.02f * static_cast<float>(order.other_count - 1 - k);
            car.drone_speed_factor = 1.0f;
        }
        return;
    }
    if (order.human_count > 0) {
        // Drones per human, rounded: 5 drones and 2 humans gives 3; the first human in place order
        // gets 3 escorts, the second the remaining 2.
        const auto share = static_cast<std::int32_t>(
            static_cast<float>(order.other_count) / static_cast<float>(order.human_count) + 0.5f);
        std::int32_t next = 0;
        for (std::int32_t k = 0; k < order.human_count; ++k) {
            for (std::int32_t j = 0; j < share && next < order.other_count; ++j, ++next) {
                gCarView[order.others[next]].escort_place = gCarView[order.humans[k]].place;
            }
        }
    }

    std::int32_t counter[kCarSlots] = {};
    for (std::int32_t k = 0; k < order.other_count; ++k) {
        // A drone whose target stays itself is paced by its place, not by a human.
        gCarState[order.others[k]].drone_target = order.others[k];
    }
    const std::int32_t steps = ScaledFrameSteps();
    for (std::int32_t i = 0; i < order.human_count; ++i) {
        for (std::int32_t j = i + 1; j < order.human_count; ++j) {
            const std::int16_t a = order.humans[i];
            const std::int16_t b = order.humans[j];
            const Vec3 d = gCarView[a].position - gCarView[b].position;
            const float d2 = a == b ? kSelfDistanceSq : Dot(d, d);
            // Each frame two humans spend within 70 ft adds the scaled step count to both
            // counters, pushing them towards the shadow limit.
            if (d2 < kPairDistanceSq) {
                counter[a] += steps;
                counter[b] += steps;
            }
        }
    }
    PairDronesWithHumans(order, counter);
    // On track 0 a second pass lets each human take another drone.
    if (gTrackIndex == 0) {
        PairDronesWithHumans(order, counter);
    }

    ForEachActiveCar([&](std::int16_t slot) {
        CarState& car = gCarState[slot];
        if (car.drone_here == 0) {
            return;
        }
        // Only drones simulated here are paced, and their factors move at most 0.01 per call
        // towards the targets.
        const PaceTargets pace = DronePace(slot, order, counter);
        car.drone_speed_factor = RampToward(car.drone_speed_factor, pace.speed);
        car.drone_time_factor = RampToward(car.drone_time_factor, pace.time);
    });
}

std::int32_t FindLeaderPoint(std::int32_t start, float distance)
{
    const std::int32_t count = LeaderPointCount();
    if (count == 0) {
        return 0;
    }
    const std::int32_t last = count - 1;
    // A start past the point count or a distance beyond the last point gives the last point.
    if (start > count || distance > static_cast<float>(gLeaderDistance[last])) {
        return last;
    }
    // Linear search from start for the first point whose cumulative distance reaches the wanted
    // distance; a negative start searches from 0.
    for (std::int32_t i = std::max(start, 0); i < count; ++i) {
        if (static_cast<float>(gLeaderDistance[i]) >= distance) {
            return i;
        }
    }
    return last;
}

float MapRangeClamped(float a, float b, float ya, float yb, float x)
{
    // A range under 0.001 wide gives the mean of the two outputs.
    if (std::fabs(a - b) < kMinRange) {
        return (ya + yb) / 2.0f;
    }
    // a may exceed b for a falling map; e.g. (200, 0, 1, 1.1, 50) gives t = 0.75 and 1.075.
    const float t = (x - a) / (b - a);
    if (t <= 0.0f) {
        return ya;
    }
    if (t >= 1.0f) {
        return yb;
    }
    return ya + t * (yb - ya);
}

std::int32_t ScaledFrameSteps()
{
    // The smoothed frame time is read as an atomic with relaxed order; the result is clamped to 0
    // through one million.
    const double frameMs = gSmoothedFrameMs.load(std::memory_order_relaxed);
    const double steps = std::clamp(frameMs / kFramesPerSecondMs * kStepsPerFrame, 0.0, 1.0e6);
    return static_cast<std::int32_t>(std::lround(steps));
}

void ResetRaceOrder()
{
    // Clearing the distances and lap length leaves progress at zero until InitRaceOrderPath runs
    // again.
    std::fill(std::begin(gLeaderDistance), std::end(gLeaderDistance), std::uint16_t{0});
    gLapLength = 0.0f;
    gCatchUpEnabled = 1;
}

} // namespace cvn
